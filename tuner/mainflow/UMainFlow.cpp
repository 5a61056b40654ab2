#include "UMainFlow.h"

#include "NumberFormat.h"
#include "UFuncOther.h"
#include "UGridGeometry.h"
#include "UObjRt.h"

#include <utility>

TMainFlow::TMainFlow(std::unique_ptr<TObjSettings> Settings, IMainWindow& Window)
    : TUserDialogsRelay(Window), State(std::move(Settings)), Sessions(State, *this),
      Grid(
          State.GetRtList(),
          [this]() -> const TObjCtpProgram& { return State.GetActiveCtpProgram(); },
          State.GetSettings().Study, State.GetSettings().InterfaceUser.GridStatus),
      WidebandFlow(State.GetSettings().Wideband, *this), Diagnostic(State, *this), Window(Window),
      Follow(
          Window, GridSelection, [this](int Col, int Row) { ShowCurrentPoint(Col, Row); },
          [this]() -> std::optional<TGridCell> {
              if (!DiagnosticRunning) return std::nullopt;
              return TGridCell{Grid.LivePoint.Col, Grid.LivePoint.Row};
          }),
      FirmwareImport(State, *this), Runner(Window, [this](TRelearn& Run) { FinishRelearn(Run); }),
      EditFlow(
          State, Window, GridSelection, Follow,
          TEditHost{[this] { return HistoryBusyReason(); },
                    [this] {
                        SaveSessionInBackgroundOrSay();
                        ModelChanged();
                    },
                    [this](int RtNum) {
                        SaveSessionInBackgroundOrSay();
                        PointChanged(RtNum);
                    },
                    [this] { return RefusedWhileLoading(QStringLiteral("менять обучение")); }}) {
    Sessions.Opened = [this] { SessionOpened(); };
    Grid.PrepareOptions = &State.GetSettings().Prepare;
    Grid.Locks = &State.GetLocks();
    ColorTimer.setInterval(30000);
    ColorTimer.setSingleShot(true);
    QObject::connect(&ColorTimer, &QTimer::timeout, [this] { ColorTick(); });
}

TMainFlow::~TMainFlow() = default;

std::unique_ptr<TSettingsModel> TMainFlow::MakeSettingsModel(ISettingsView& View) {
    auto model = std::make_unique<TSettingsModel>(State.GetSettings(), View);
    model->SetDiagnosticRunning(DiagnosticRunning);
    return model;
}

std::unique_ptr<TMapChooser> TMainFlow::MakeMapChooser(IMapChooserView& View) {
    return std::make_unique<TMapChooser>(State.GetSettings(), View);
}

std::unique_ptr<TPointViewModel> TMainFlow::MakePointView() {
    return std::make_unique<TPointViewModel>(State, *this);
}

std::unique_ptr<TExportFlow> TMainFlow::MakeExportFlow(IExportView& View) {
    return std::make_unique<TExportFlow>(State, View);
}

std::optional<TPointPlace> TMainFlow::PointOfGridCell(int GridCol, int GridRow) const {
    if (!IsDataGridCell(GridCol, GridRow)) return std::nullopt;
    const int dros = PointIndexOfGridCell(GridCol);
    const int rpm = PointIndexOfGridCell(GridRow);
    const TObjCtpProgram& model = State.GetActiveCtpProgram();
    return TPointPlace{RtNumOf(rpm, dros), model.ValueRPM[static_cast<size_t>(rpm)],
                       model.ValueDros[static_cast<size_t>(dros)]};
}

int TMainFlow::FullestPoint() const {
    int best = 0;
    size_t most = 0;
    for (int n = 0; n < kRtCount; ++n) {
        const size_t count = State.GetRtList().GetByNum(static_cast<uint8_t>(n)).LogList.size();
        if (count > most) {
            most = count;
            best = n;
        }
    }
    return best;
}

void TMainFlow::NewSession() {
    Sessions.NewSession();
}

void TMainFlow::OpenSession() {
    // A re-learning run puts back a copy of the points it started from.
    if (Runner.Running()) return;
    Sessions.OpenSession();
}

TMainFlowMaker::TMainFlowMaker(std::unique_ptr<TObjSettings> Settings)
    : Settings(std::move(Settings)) {}

TMainFlowMaker TMainFlowMaker::FromProgramFolder(const QRect& FirstPlace) {
    return TMainFlowMaker(
        std::make_unique<TObjSettings>(TObjSettings::DefaultFilePath(), true, FirstPlace));
}

std::unique_ptr<TMainFlow> TMainFlowMaker::Make(IMainWindow& Window) {
    return std::make_unique<TMainFlow>(std::move(Settings), Window);
}

void TMainFlow::Startup() {
    Grid.LastSourceGroup = kSourceLog;
    DiagnosticRunning = false;
    // The switches were set from the settings by the window; writing them back is a no-op
    // kept for the order of start-up.
    Grid.LivePoint = {0, 0};
    Grid.LiveMarker = false;
    Follow.Reset();
    // The stored view first: the session's announcement draws the grid once, in that view.
    SetGridView(State.GetSettings().InterfaceUser.GridStatus, false);
    // The window shows at once; the points fill once the session is read (SessionOpened).
    StartupLoad = true;
    Sessions.ContinueLastSessionInBackground();
    if (Sessions.StartupLoading()) {
        ModelChanged();
        Window.ShowStatusPanel(TStatusPanel::Error,
                               QStringLiteral("Сессия загружается: ") + State.GetSessionName());
    } else {
        SessionOpened();
    }
}

void TMainFlow::SessionOpened() {
    if (!std::exchange(StartupLoad, false)) return;
    Window.ShowStatusPanel(TStatusPanel::Error, QString());
    ReportSessionLoad();
    WidebandSettingsChanged();
}

void TMainFlow::ShowWidebandPanel(const QString& Text) {
    Window.ShowStatusPanel(TStatusPanel::Wideband, Text);
}

void TMainFlow::WidebandLogLine(const QString& Line) {
    const QString line = u'[' + NowText() + QStringLiteral("] ") + Line;
    Diagnostic.LogSession.append(line);
    Window.StatusLogAdded(line);
}

void TMainFlow::WidebandSettingsChanged() {
    const TSettingsWideband& w = State.GetSettings().Wideband;
    if (Panel.SetWideband(w.Configured(), w.Stoich())) Window.ShowStudyPanel(Panel);
    if (DiagnosticRunning) {
        // The held samples go on first, with what the old link knew.
        Diagnostic.SetSampleGate(nullptr);
        Diagnostic.SetSampleGate(WidebandFlow.Start());
    } else if (!w.Configured()) {
        ShowWidebandPanel(QString());
    } else if (!WidebandFlow.Running()) {
        ShowWidebandPanel(QStringLiteral("ШДК: ждет диагностики"));
    }
}

bool TMainFlow::RefusedWhileLoading(const QString& What) {
    if (!Sessions.StartupLoading()) return false;
    Window.ShowStatusPanel(TStatusPanel::Error, QStringLiteral("Сессия загружается: ") + What +
                                                    QStringLiteral(" сейчас нельзя"));
    return true;
}

bool TMainFlow::RefuseChange() {
    return RefusedWhileLoading(QStringLiteral("менять обучение"));
}

void TMainFlow::ReportSessionLoad() {
    // Lines of the session log that did not load go into the diagnostic status log.
    const QString report = Sessions.LoadReport();
    if (report.isEmpty()) return;
    const QString line = u'[' + NowText() + QStringLiteral("] ") + report;
    Diagnostic.LogSession.append(line);
    Window.StatusLogAdded(line);
}

QString TMainFlow::SessionNotSavedText(const QString& Error) {
    return QStringLiteral("Не удалось сохранить сессию.\rОшибка: ") + Error;
}

bool TMainFlow::SaveSessionOrSay() {
    QString error;
    if (Sessions.SaveSession(&error)) return true;
    Window.ShowMessage(SessionNotSavedText(error));
    return false;
}

void TMainFlow::SaveSessionInBackgroundOrSay() {
    // The window's thread only takes what is saved; a failure is told when the writing ends.
    Sessions.SaveSessionInBackground([this](bool Ok, const QString& Error) {
        if (!Ok) Window.ShowMessage(SessionNotSavedText(Error));
    });
}

bool TMainFlow::Shutdown() {
    Follow.Reset();
    ColorTimer.stop();
    // A re-learning run still going changes nothing.
    Runner.Abort();
    // A link still running is asked to end; its worker is waited for (bounded) at destruction.
    Diagnostic.Stop();
    // A session the user chose to open is opened, so that the settings name it.
    Sessions.WaitForOpen();
    bool ok = true;
    if (QString error; !State.GetSettings().ConfigSave(&error)) {
        Window.ShowMessage(QStringLiteral("Не удалось сохранить настройки.\rОшибка: ") + error);
        ok = false;
    }
    ok = SaveSessionOrSay() && ok;
    Sessions.CloseSessionLog();
    State.StopGeneralLog();
    Sessions.CleanupFolders();
    return ok;
}

QString TMainFlow::HistoryBusyReason() const {
    if (Runner.Running()) return QStringLiteral("идет обучение по логу");
    if (Sessions.OpenPending()) return QStringLiteral("открывается сессия");
    if (FirmwareImport.IsBusy()) return QStringLiteral("идет импорт прошивки");
    return QString();
}

void TMainFlow::StartDemo(const QString& FirmwarePath) {
    // The simulated ECU's own firmware, through the same import as a user's, so that the
    // difference views have something to compare with. The history holds nothing before it (the
    // session just loaded ended it), and the import is not the user's to take back.
    if (FirmwareImport.ImportFirmware(FirmwarePath, false)) {
        State.EndHistory();
        Window.ShowEditMenu(EditFlow.EditMenu());
    }
    StartDiagnostics();
}

void TMainFlow::StartDiagnostics() {
    if (RefusedWhileLoading(QStringLiteral("запустить диагностику"))) return;
    // The second "Старт" while a worker still starts or shuts down does nothing.
    if (DiagnosticRunning || Diagnostic.Busy()) return;
    // Live samples would go into the run's copy of the points, and be lost at its end.
    if (Runner.Running()) {
        Window.ShowMessage(
            QStringLiteral("Запустить диагностику сейчас нельзя: идет обучение по логу."));
        return;
    }
    Diagnostic.Start();
}

void TMainFlow::StopDiagnostics() {
    if (!DiagnosticRunning) return;
    Diagnostic.Stop();
}

TGeneralLogMenu TMainFlow::GeneralLogMenu() const {
    if (State.GeneralLogOpen()) return {QStringLiteral("Начать новый общий лог"), true};
    return {QStringLiteral("Начать общий лог"), false};
}

void TMainFlow::StartGeneralLogMenu() {
    State.StartGeneralLog(true);
}

void TMainFlow::StopGeneralLogMenu() {
    State.StopGeneralLog();
}

void TMainFlow::SetGridView(int View, bool Refresh) {
    Grid.SetGridView(View, false);
    Window.ShowGridView();
    if (Refresh) RefreshGrid(true);
}

void TMainFlow::ViewButtonClicked(TViewButton Button) {
    SetGridView(Grid.ViewForButton(Button));
}

void TMainFlow::SetCondition(int Row, bool Checked) {
    if (Row < 0 || Row >= static_cast<int>(Panel.Rows.size())) return;
    State.GetSettings().Control.*Panel.Rows[static_cast<size_t>(Row)].Setting = Checked;
}

void TMainFlow::CellSelected(int Col, int Row) {
    Follow.CellSelected(Col, Row);
}

void TMainFlow::ShowCurrentPoint(int Col, int Row) {
    const TObjRt& rt = State.GetRtList().GetByNum(static_cast<uint8_t>(RtNumOf(Row, Col)));
    TCurrentPointTexts t;
    t.Caption = QStringLiteral("Текущая точка: %1 x %2%").arg(rt.RtRpm).arg(rt.RtDros);
    t.BcnLog = QString::number(rt.GetBcnLog());
    t.BcnProg = QString::number(rt.GetBcnProg());
    t.PcnLog = FormatGeneral(RoundDecimals(rt.GetPcnLog(), 3));
    t.PcnProg = FormatGeneral(RoundDecimals(rt.GetPcnProg(), 3));
    t.Koef = FormatGeneral(RoundDecimals(rt.GetKoefLog(), 3));
    Window.ShowCurrentPoint(t);
}

void TMainFlow::FollowTick() {
    Follow.Tick();
}

void TMainFlow::ColorTick() {
    ColorTimer.stop();
    Grid.RecalcGridColors(true);
    Window.RepaintGrid();
}

void TMainFlow::ReChangeCaption() {
    const QString session = State.GetSessionName();
    Window.ShowCaption(ProgramTitle() + QStringLiteral(" [Сессия: ") + session + u']');
    Window.ShowStatusPanel(TStatusPanel::Session, session);
    const QString firmware = State.GetActiveCtpProgram().ProgName;
    Window.ShowStatusPanel(TStatusPanel::Firmware,
                           firmware.isEmpty() ? QStringLiteral("[НЕТ]") : firmware);
}

void TMainFlow::ProcessNewLogItem(const TObjLogItem& LogItem, bool Repaint) {
    // The point and both logs already have the sample (the tuner state's road); what is left
    // is what the window shows of it.
    Trace.Add(LogItem);
    Panel.ShowStudyStatus(LogItem, State.GetSettings().Control);
    Window.ShowStudyPanel(Panel);
    Window.ShowStatusLine(State.GetStatusLine());
    const int col = LogItem.AdditRtDros;
    const int row = LogItem.AdditRtRpm;
    Follow.LiveSample(col, row);
    Grid.MoveLivePoint(LogItem);
    if (LogItem.AdditIsSave) {
        Window.PointSampleKept(RtNumOf(row, col));
        if (!ColorTimer.isActive()) ColorTimer.start();
    }
    if (Repaint) Window.RepaintGrid();
}

void TMainFlow::DiagnosticRunningChanged(bool Running) {
    Window.ShowDiagnosticRunning(Running);
    DiagnosticRunning = Running;
    if (Running) {
        Diagnostic.SetSampleGate(WidebandFlow.Start());
    } else {
        Diagnostic.SetSampleGate(nullptr);
        WidebandFlow.Stop();
    }
    Grid.LiveMarker = false;
    // Drawn again without the live marker.
    if (!Running) RefreshGrid(true);
    // The status bar has room for the start of the error only: the reason and the fix are told.
    if (!Running && !Diagnostic.PortFailure().isEmpty())
        Window.ShowMessage(QStringLiteral("Диагностика не запущена.\r") + Diagnostic.PortFailure());
}

void TMainFlow::ConnectionChanged(const QString& Connection, const QString& Error) {
    Window.ShowStatusPanel(TStatusPanel::Connection, Connection);
    Window.ShowStatusPanel(TStatusPanel::Error, Error);
}

void TMainFlow::StatusLineChanged(const TStatusLine& Line) {
    Window.ShowStatusLine(Line);
}

void TMainFlow::StatusLogAdded(const QString& Line) {
    Window.StatusLogAdded(Line);
}

void TMainFlow::RefreshGrid(bool Repaint) {
    Grid.RefreshGrid();
    if (Repaint) Window.RepaintGrid();
}

void TMainFlow::SaveSession() {
    SaveSessionInBackgroundOrSay();
}

void TMainFlow::ShowMapChooser() {
    Window.ShowMapChooser();
}

void TMainFlow::RefreshRtCellByNum(int RtNum, bool Repaint) {
    Grid.RefreshRtCellByNum(RtNum);
    if (Repaint) Window.RepaintGrid();
}

void TMainFlow::ModelChanged() {
    Grid.RefreshGridCaptions();
    // The refresh rebuilds the colour scales from the new learning too.
    Grid.RefreshGrid();
    ReChangeCaption();
    ShowCurrentPoint(Follow.SelectedCol(), Follow.SelectedRow());
    Window.RepaintGrid();
    Window.ShowEditMenu(EditFlow.EditMenu());
}

void TMainFlow::PointChanged(int RtNum) {
    Grid.RefreshRtCellByNum(RtNum);
    if (RtNum == RtNumOf(Follow.SelectedRow(), Follow.SelectedCol()))
        ShowCurrentPoint(Follow.SelectedCol(), Follow.SelectedRow());
    Window.RepaintGrid();
    Window.ShowEditMenu(EditFlow.EditMenu());
}

void TMainFlow::PrepareOptionsChanged() {
    if (IsPreparedView(Grid.View())) RefreshGrid(true);
}

void TMainFlow::RecalcGridColors(bool Refresh) {
    Grid.RecalcGridColors(Refresh);
    Window.RepaintGrid();
    // Called once the settings window applied its values.
    WidebandSettingsChanged();
}
