#include "UTunerWindows.h"

#include "UFormAbout.h"
#include "UFormCtpMap.h"
#include "UFormDiagStatus.h"
#include "UFormMain.h"
#include "UFormRT.h"
#include "UFormSettings.h"
#include "UFromExport.h"
#include "UGridWidget.h"

#include <QAction>
#include <QLabel>

TTunerWindows::TTunerWindows(TFMain& Main) : Main(Main), FirmwareImport(Main.Flow().State, *this) {
    TMainFlow& flow = Main.Flow();
    AboutWindow = std::make_unique<TFAbout>(&Main);
    SettingsWindow = std::make_unique<TFSettings>(
        *flow.State.Settings,
        [&Main](bool Refresh) {
            Main.Flow().Grid.RecalcGridColors(Refresh);
            Main.RepaintGrid();
        },
        flow.DiagnosticRunning, &Main);
    PointViewWindow = std::make_unique<TFRT>(flow.State, *this, &Main);
    ExportWindow = std::make_unique<TFExport>(flow.State, &Main);
    // The preview of the prepared table follows the export's options.
    ExportWindow->OnOptionsChanged = [&Main] { Main.Flow().RefreshGrid(true); };
    DiagStatusWindow = std::make_unique<TFDiagStatus>(flow.Diagnostic.LogSession, &Main);
    CtpMapWindow = std::make_unique<TFCtpMap>(*flow.State.Settings, &Main);
    Connect();
}

TTunerWindows::~TTunerWindows() = default;

void TTunerWindows::Connect() {
    QObject::connect(Main.ImportAction(), &QAction::triggered, &Main,
                     [this] { MenuImportFirmware(); });
    QObject::connect(Main.ExportAction(), &QAction::triggered, &Main, [this] { ShowExport(); });
    QObject::connect(Main.OptionsAction(), &QAction::triggered, &Main, [this] { ShowOptions(); });
    QObject::connect(Main.AboutAction(), &QAction::triggered, &Main, [this] { ShowAbout(); });
    QObject::connect(Main.ViewRtAction(), &QAction::triggered, &Main, [this] { ShowSelectedRt(); });
    QObject::connect(Main.Grid(), &TGridWidget::DoubleClicked, &Main, [this] { ShowSelectedRt(); });
    QObject::connect(Main.SettingsLinkLabel(), &QLabel::linkActivated, &Main,
                     [this] { ShowStudySettings(); });
}

void TTunerWindows::ShowSettingsOn(TSettingsPage Page) {
    if (SettingsWindow->isVisible()) return;
    SettingsWindow->SelectPage(Page);
    SettingsWindow->exec();
}

void TTunerWindows::ShowOptions() {
    ShowSettingsOn(SettingsWindow->Model().PageForOptions());
}

void TTunerWindows::ShowStudySettings() {
    ShowSettingsOn(TSettingsPage::Study);
}

void TTunerWindows::ShowExport() {
    ExportWindow->show();
    ExportWindow->raise();
    ExportWindow->activateWindow();
}

void TTunerWindows::ShowAbout() {
    if (!AboutWindow->isVisible()) AboutWindow->exec();
}

void TTunerWindows::ShowDiagStatus() {
    // A window already open is copied afresh, as at every showing.
    if (DiagStatusWindow->isVisible()) DiagStatusWindow->hide();
    DiagStatusWindow->show();
    DiagStatusWindow->raise();
    DiagStatusWindow->activateWindow();
}

void TTunerWindows::ShowSelectedRt() {
    const int c = Main.Grid()->SelectedCol();
    const int r = Main.Grid()->SelectedRow();
    if (c < 1 || c > 16 || r < 1 || r > 16) return;
    const TObjCtpProgram& model = Main.Flow().State.GetActiveCtpProgram();
    PointViewWindow->ShowPointView((r - 1) * 16 + (c - 1),
                                   model.ValueRPM[static_cast<size_t>(r - 1)],
                                   model.ValueDros[static_cast<size_t>(c - 1)]);
}

void TTunerWindows::MenuImportFirmware() {
    FirmwareImport.MenuImportFirmware();
}

void TTunerWindows::SetDiagnosticRunning(bool Running) {
    SettingsWindow->SetDiagnosticRunning(Running);
}

void TTunerWindows::SaveSession() {
    TObjSessions& sessions = Main.Flow().Sessions;
    if (!sessions.SaveSession())
        Main.ShowMessage(QStringLiteral("Не удалось сохранить сессию.\rОшибка: ") +
                         sessions.LastError);
}

void TTunerWindows::RefreshRtCellByNum(int RtNum, bool Repaint) {
    Main.Flow().Grid.RefreshRtCellByNum(RtNum);
    if (Repaint) Main.RepaintGrid();
}

QString TTunerWindows::AskOpenFileName(const TFileDialogRequest& Request) {
    return Main.AskOpenFileName(Request);
}

QString TTunerWindows::AskSaveFileName(const TFileDialogRequest& Request) {
    return Main.AskSaveFileName(Request);
}

void TTunerWindows::ShowMapChooser() {
    CtpMapWindow->exec();
}

bool TTunerWindows::AskYesNo(const QString& Text) {
    return Main.AskYesNo(Text);
}

void TTunerWindows::ShowMessage(const QString& Text) {
    Main.ShowMessage(Text);
}

void TTunerWindows::RefreshGridCaptions(bool Repaint) {
    Main.Flow().RefreshGridCaptions(Repaint);
}

void TTunerWindows::RefreshGrid(bool Repaint) {
    Main.Flow().RefreshGrid(Repaint);
}
