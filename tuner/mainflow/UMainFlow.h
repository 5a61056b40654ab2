#pragma once

#include "IDiagnosticView.h"
#include "IMainWindow.h"
#include "UEditFlow.h"
#include "UExportFlow.h"
#include "UFirmwareImport.h"
#include "UGridModel.h"
#include "ULiveFollow.h"
#include "ULiveTrace.h"
#include "UMapChooser.h"
#include "UObjDiagnostic.h"
#include "UObjSessions.h"
#include "UPointViewModel.h"
#include "UProgramInfo.h"
#include "URelearn.h"
#include "URelearnRunner.h"
#include "URtTrust.h"
#include "USettingsModel.h"
#include "UStudyPanel.h"
#include "UTunerState.h"
#include "UWidebandFlow.h"

#include <QRect>
#include <QTimer>
#include <memory>
#include <optional>

// A point of the grid and where it sits: its RPM and throttle.
struct TPointPlace {
    int RtNum = 0;
    int Rpm = 0;
    int Dros = 0;
};

// The general-log items of the "Файл" menu.
struct TGeneralLogMenu {
    QString StartCaption;
    bool StopEnabled = false;
};

// The main window's placement: its bounds, and whether it is maximized.
struct TWindowPlacement {
    QRect Bounds;
    bool Maximized = false;
};

// The tuner's main window without widgets: it hosts the windows' flows on the long-lived objects
// it owns and routes every live sample to what the window shows. It runs the start-up and close
// sequences (the demo's start among them), the timers and the file menu; "Правка", the locks and
// the grid's selection are the edit flow's (Edit()). The widgets only draw what it says
// (IMainWindow) and forward clicks to it. It is the host of the operating-point view and the
// firmware import's view.
class TMainFlow : public IDiagnosticView,
                  public ISessionView,
                  public IFirmwareImportView,
                  public IPointViewHost,
                  public IWidebandView,
                  private TUserDialogsRelay {
public:
    TMainFlow(std::unique_ptr<TObjSettings> Settings, IMainWindow& Window);
    ~TMainFlow() override;

    // Start-up after the settings and the window's placement: learning switches, the last
    // session, the stored view, captions, the current point and the grid.
    void Startup();
    // The start-up still reads the last session (the window shows meanwhile).
    bool SessionLoading() const { return Sessions.StartupLoading(); }
    // The close sequence after the window stored its placement: a running link is stopped,
    // then settings, session, logs and the surplus files. False when the settings or the
    // session could not be written (the user was told).
    bool Shutdown();

    // The settings the main window shows and changes itself.
    TWindowPlacement StoredPlacement() const;
    // At close, before Shutdown saves the settings.
    void StorePlacement(const TWindowPlacement& Placement);
    bool LiveChartShown() const;
    void SetLiveChart(bool Shown);
    bool TrustMarksShown() const;
    TSettingsControl LearningSwitches() const;
    // The serial device to talk to from now on (demo mode's simulated ECU).
    void UseDevice(const QString& Device);
    // The wideband controller's device from now on (demo mode's simulated one); empty: none.
    void UseWidebandDevice(const QString& Device);
    // The demo's start, once its window shows: the simulated ECU's firmware is imported as a
    // user's import is (though it is no step to undo: the user never took it), then diagnostics
    // start.
    void StartDemo(const QString& FirmwarePath);
    // "Сохранить таблицу как PNG...": the save dialog, in the log folder.
    TFileDialogRequest PictureDialog() const;

    // What the main window draws from; it only reads them.
    const TGridModel& GridModel() const { return Grid; }
    const TStudyPanel& StudyPanel() const { return Panel; }
    const TLiveTrace& LiveTrace() const { return Trace; }
    const TGridSelection& Selection() const { return GridSelection; }
    // "Правка", the locks, the clearing of learning and the selected block.
    TEditFlow& Edit() { return EditFlow; }
    const TEditFlow& Edit() const { return EditFlow; }
    // The diagnostic status log, for the status window.
    const QStringList& StatusLog() const { return Diagnostic.LogSession; }

    // The smaller windows' flows, on this flow's state; each window makes its own once.
    std::unique_ptr<TSettingsModel> MakeSettingsModel(ISettingsView& View);
    std::unique_ptr<TMapChooser> MakeMapChooser(IMapChooserView& View);
    std::unique_ptr<TPointViewModel> MakePointView();
    std::unique_ptr<TExportFlow> MakeExportFlow(IExportView& View);
    // The point under a data cell of the grid (grid coordinates, headers included) and its
    // RPM and throttle; nothing for a header cell.
    std::optional<TPointPlace> PointOfGridCell(int GridCol, int GridRow) const;
    // The point with the most kept samples (0 when none has any).
    int FullestPoint() const;

    // Menu and buttons.
    void NewSession();
    void OpenSession();
    void StartDiagnostics();
    void StopDiagnostics();
    TGeneralLogMenu GeneralLogMenu() const;
    void StartGeneralLogMenu();
    void StopGeneralLogMenu();
    void SetGridView(int View, bool Refresh = true);
    // "ПЦН" and "БЦН" choose the view of the last chosen source (learned, firmware or
    // difference).
    void ViewButtonClicked(TViewButton Button);
    // A learning switch of the panel (row 0..8).
    void SetCondition(int Row, bool Checked);

    // Hints and marks of the grid's data cells (throttle and RPM index) and the summary of a
    // point for the operating-point view.
    QString CellHint(int Col, int Row) const;
    TRtTier CellTier(int Col, int Row) const;
    // Whether the cell gets the corner mark: marks are on ("Вид") and the point is not sure.
    bool CellMarked(int Col, int Row) const;
    QString PointSummary(int RtNum) const;
    void SetTrustMarks(bool On);

    // "Сохранить таблицу как PNG...": the save dialog, then the grid's picture written
    // beside and renamed over; a failure is shown. True when written.
    bool MenuSaveGridPicture();
    bool SaveGridPicture(const QString& Path, const QByteArray& Png);

    // "Импорт прошивки"; the window may not close while an import waits for the unpacker.
    void MenuImportFirmware();
    bool ImportBusy() const;
    // The settings changed what the colour scales depend on.
    void RecalcGridColors(bool Refresh);
    // An option of the export's preparation changed: a prepared view shown follows it.
    void PrepareOptionsChanged();

    // "Обучение по логу...": the open dialog, then the run in slices from a timer, so that
    // the window's thread stays free; the window shows its progress until it ends, and may
    // cancel it. The outcome is told as FinishRelearn tells it.
    void MenuRelearnFromLog();
    void CancelRelearn();
    bool RelearnRunning() const { return Runner.Running(); }
    // The parts of the above: a run on the chosen file (null, with a message, while
    // diagnostics run: live samples would be lost when the run's points go in).
    TFileDialogRequest RelearnDialog() const;
    std::unique_ptr<TRelearn> StartRelearn(const QString& FileName);
    // After the last Step: a finished run's learning goes in, the session is saved and the grid
    // refreshed, and the outcome is shown; a cancelled run changes nothing and says nothing.
    void FinishRelearn(TRelearn& Run);

    // "Экспорт таблиц в CSV...": the save dialog, then the file written atomically; a failure
    // is shown. True when written.
    TFileDialogRequest CsvDialog() const;
    void MenuExportCsv();
    bool ExportCsv(const QString& Path);

    // Grid events: the selection moved to a data cell (the user's unless the program moved it).
    void CellSelected(int Col, int Row);
    void ShowCurrentPoint(int Col, int Row);
    void FollowTick();
    void ColorTick();

    // Rebuilds every cell of the grid; Repaint repaints it afterwards.
    void RefreshGrid(bool Repaint);
    // Rebuilds one point's cell.
    void RefreshRtCellByNum(int RtNum, bool Repaint);

    // IModelChanges, for the sessions, the firmware import and the point view: the one place
    // where the grid, its headers, the caption and "Текущая точка" follow the tuner state.
    void ModelChanged() override;
    void PointChanged(int RtNum) override;

    // IDiagnosticView
    void ProcessNewLogItem(const TObjLogItem& LogItem, bool Repaint) override;
    void DiagnosticRunningChanged(bool Running) override;
    void ConnectionChanged(const QString& Connection, const QString& Error) override;
    void StatusLineChanged(const TStatusLine& Line) override;
    void StatusLogAdded(const QString& Line) override;

    // ISessionView's and the firmware import's questions go to the window (TUserDialogsRelay).

    // IFirmwareImportView and IPointViewHost: saved by a worker; a failure is shown when the
    // writing ends.
    void SaveSession() override;
    bool RefuseChange() override;
    void ShowMapChooser() override;

    // IWidebandView: the wideband's panel and its lines in the status log.
    void ShowWidebandPanel(const QString& Text) override;
    void WidebandLogLine(const QString& Line) override;
    // The wideband's settings were applied: the panel's row and a running link follow them.
    void WidebandSettingsChanged();
    const TWidebandFlow& Wideband() const { return WidebandFlow; }

private:
    // Tests look inside through their probe.
    friend class TMainFlowProbe;

    TTunerState State;
    TObjSessions Sessions;
    TGridModel Grid;
    TStudyPanel Panel;
    TLiveTrace Trace; // the last minute of live samples, for the live chart
    // Before the link, which holds its gate: the link goes first.
    TWidebandFlow WidebandFlow;
    TObjDiagnostic Diagnostic;

    bool DiagnosticRunning = false;
    bool StartupLoad = false; // the start-up's session is being read
    QTimer ColorTimer;        // 30 s after a kept sample the colour scales are rebuilt
    TGridSelection GridSelection;

    IMainWindow& Window;
    TLiveFollow Follow;
    TFirmwareImport FirmwareImport;
    TRelearnRunner Runner;
    TEditFlow EditFlow;
    void ReChangeCaption();
    // Why the learning's history may not change now; empty when it may.
    QString HistoryBusyReason() const;
    static QString SessionNotSavedText(const QString& Error);
    bool SaveSessionOrSay();
    void SaveSessionInBackgroundOrSay();
    void ReportSessionLoad();
    // The start-up's session went in (or a new one began): the status bar says so once.
    void SessionOpened();
    // While the start-up still reads the session nothing may change the learning or start the
    // link: true, and the status bar tells what was refused.
    bool RefusedWhileLoading(const QString& What);
};

// How a main window gets its flow: from the program folder's config.ini, or from settings a
// test or benchmark prepared. The window makes its flow once, with itself.
class TMainFlowMaker {
public:
    explicit TMainFlowMaker(std::unique_ptr<TObjSettings> Settings);
    // FirstPlace: the window's bounds at a first start, when config.ini holds none.
    static TMainFlowMaker FromProgramFolder(const QRect& FirstPlace);
    std::unique_ptr<TMainFlow> Make(IMainWindow& Window);

private:
    std::unique_ptr<TObjSettings> Settings;
};
