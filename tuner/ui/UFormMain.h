#pragma once

#include "IMainWindow.h"
#include "ULayoutRules.h"
#include "UMainFlow.h"

#include <QMainWindow>
#include <array>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressDialog;
class QPushButton;
class QTabWidget;
class TChartDock;
class TGridWidget;
class TStudyPanelWidget;
class TPanelStrip;
class TTunerWindows;

// The tuner's main window. It draws what the main flow says and forwards every click to it;
// the logic of start-up, samples, the grid and the menus lives in TMainFlow.
class TFMain : public QMainWindow, public IMainWindow, public TUserDialogsRelay {
    Q_OBJECT
public:
    // Maker: where the flow's settings come from. Dialogs: the user's answers, for this window
    // and its smaller ones. Demo: the window says that the ECU is simulated.
    TFMain(TMainFlowMaker Maker, IUserDialogs& Dialogs, bool Demo = false);
    ~TFMain() override;

    TMainFlow& Flow() { return *MainFlow; }
    TGridWidget* Grid() const { return GridWidget; }
    TStudyPanelWidget* StudyPanel() const { return StudyWidget; }
    QLabel* StatusPanel(int Panel) const { return Panels[static_cast<size_t>(Panel)]; }
    QLabel* StatusLineLabel() const { return StatusLine; }
    QLabel* TitleLabel() const { return Title; }
    QGroupBox* CurrentPointGroup() const { return CurrentPointBox; }
    QGroupBox* ViewButtonsGroup() const { return ViewGroup; }
    QGroupBox* StatusLineGroup() const { return StatusGroup; }
    QLabel* CurrentPointValue(int Index) const { return PointValues[static_cast<size_t>(Index)]; }
    QPushButton* ViewButton(TViewButton Button) const {
        return ViewButtonWidgets[static_cast<size_t>(Button)];
    }
    QAction* StartAction() const { return ActStart; }
    QAction* StopAction() const { return ActStop; }
    QAction* StartLogAction() const { return ActStartLog; }
    QAction* StopLogAction() const { return ActStopLog; }
    QAction* ChartAction() const { return ActChart; }
    QAction* TrustMarksAction() const { return ActTrustMarks; }
    TChartDock* Chart() const { return ChartDock; }
    QMenu* FileMenu() const { return MenuFile; }
    QMenu* GridPopup() const { return Popup; }
    // What opens the smaller windows.
    QAction* ImportAction() const { return ActImport; }
    QAction* ExportAction() const { return ActExport; }
    QAction* OptionsAction() const { return ActOptions; }
    QAction* AboutAction() const { return ActAbout; }
    QAction* ViewRtAction() const { return ActViewRt; }
    QMenu* EditMenu() const { return MenuEdit; }
    QAction* UndoAction() const { return ActUndo; }
    QAction* RedoAction() const { return ActRedo; }
    QAction* LockAction() const { return ActLock; }
    QAction* ClearSelectedAction() const { return ActClearSelected; }
    QLabel* SettingsLinkLabel() const { return SettingsLink; }
    // The smaller windows; they exist after Startup.
    TTunerWindows* SmallWindows() const { return Windows.get(); }
    // The settings pages "COM порт", "Логи" and "Сессии" may show (not while running).
    bool SettingsPagesVisible() const { return PagesVisible; }
    QStringList StatusLog() const { return StatusLogLines; }

    // Start-up after the window exists: the flow's steps, then placement.
    void Startup();
    // The operating-point view of the grid's selected cell.
    void ShowSelectedRt();

    // IMainWindow
    void ShowCaption(const QString& Caption) override;
    void ShowStatusPanel(TStatusPanel Panel, const QString& Text) override;
    void ShowGridView() override;
    void RepaintGrid() override;
    void SelectGridCell(int Col, int Row) override;
    void ShowCurrentPoint(const TCurrentPointTexts& Texts) override;
    void ShowStudyPanel(const TStudyPanel& Panel) override;
    void ShowStatusLine(const TStatusLine& Line) override;
    void ShowDiagnosticRunning(bool Running) override;
    void CloseMenus() override;
    void ShowMapChooser() override;
    void ShowRelearnProgress(const TRelearnProgress& Progress) override;
    QByteArray GridPicture() override;
    void StatusLogAdded(const QString& Line) override;
    void PointSampleKept(int RtNum) override;
    void ShowEditMenu(const TEditMenu& Menu) override;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    std::unique_ptr<TMainFlow> MainFlow;
    bool Demo = false;
    bool PagesVisible = true;
    bool ShutDone = false;
    QStringList StatusLogLines;

    QMenu* MenuFile = nullptr;
    QMenu* Popup = nullptr;
    QMenu* MenuEdit = nullptr;
    QAction* ActUndo = nullptr;
    QAction* ActRedo = nullptr;
    QAction* ActLock = nullptr;
    QAction* ActClearSelected = nullptr;
    // The selection as the popup saw it when it opened; its items act on that.
    TCellMenu PopupCells;
    QAction* ActStart = nullptr;
    QAction* ActStop = nullptr;
    QAction* ActStartLog = nullptr;
    QAction* ActStopLog = nullptr;
    QAction* ActChart = nullptr;
    QAction* ActTrustMarks = nullptr;
    TChartDock* ChartDock = nullptr;
    QAction* ActImport = nullptr;
    QAction* ActExport = nullptr;
    QAction* ActOptions = nullptr;
    QAction* ActAbout = nullptr;
    QAction* ActViewRt = nullptr;
    QTabWidget* Pages = nullptr;
    QWidget* Page = nullptr;
    QLabel* DemoBanner = nullptr;
    QLabel* Title = nullptr;
    TGridWidget* GridWidget = nullptr;
    QGroupBox* StudyGroup = nullptr;
    TStudyPanelWidget* StudyWidget = nullptr;
    QLabel* SettingsLink = nullptr;
    QGroupBox* CurrentPointBox = nullptr;
    std::array<QLabel*, 5> PointValues{};
    QGroupBox* ViewGroup = nullptr;
    std::array<QPushButton*, kViewButtonCount> ViewButtonWidgets{};
    QGroupBox* StatusGroup = nullptr;
    QLabel* StatusLine = nullptr;
    std::array<QLabel*, kStatusPanelCount> Panels{};
    TPanelStrip* Strip = nullptr;
    TBottomLayout Bottom; // the bottom row's layout in force
    bool Placed = false;  // Startup gave the window its size
    // After MainFlow: the windows go before the objects they show.
    std::unique_ptr<TTunerWindows> Windows;

    void BuildMenus();
    // The menus "Файл", "Правка" and "Вид", and the bar's own items ("Стоп", "Старт",
    // "Опции", "Справка", "Выход").
    void BuildFileMenu();
    void BuildEditMenu();
    void BuildViewMenu();
    void BuildBarActions();
    void BuildPage();
    // The parts of the page, top to bottom: the grid with its popup, "Условия обучения",
    // "Текущая точка", "Отображение", "Статус", and the live chart's panel.
    void BuildGrid();
    void BuildStudyGroup();
    void BuildCurrentPoint();
    void BuildViewButtons();
    void BuildStatusGroup();
    void BuildChart();
    void BuildStatusBar();
    void LayoutPage();
    // What the window adds to its stored, designed client size: the menu bar, and in demo mode
    // the banner above the page, so the page keeps its designed height there too.
    int AddedHeight() const;
    // The live chart docks with the room the grid can spare, or floats.
    void PlaceChart();
    bool ChartFloatedByLayout = false;
    std::unique_ptr<QProgressDialog> RelearnProgress;
    void ConnectWindows();
};
