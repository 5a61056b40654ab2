#include "UTunerWindows.h"

#include "UFormAbout.h"
#include "UFormCtpMap.h"
#include "UFormDiagStatus.h"
#include "UFormRT.h"
#include "UFormSettings.h"
#include "UFromExport.h"
#include "UMainFlow.h"

TTunerWindows::TTunerWindows(TMainFlow& Flow, IUserDialogs& Dialogs, QWidget* Parent) : Flow(Flow) {
    AboutWindow = std::make_unique<TFAbout>(Parent);
    SettingsWindow = std::make_unique<TFSettings>(
        [&Flow](ISettingsView& View) { return Flow.MakeSettingsModel(View); },
        [&Flow](bool Refresh) { Flow.RecalcGridColors(Refresh); }, Dialogs, Parent);
    PointViewWindow = std::make_unique<TFRT>(Flow.MakePointView(), Parent);
    // The preview of the prepared table follows the export's options.
    ExportWindow =
        std::make_unique<TFExport>([&Flow](IExportView& View) { return Flow.MakeExportFlow(View); },
                                   Dialogs, [&Flow] { Flow.PrepareOptionsChanged(); }, Parent);
    DiagStatusWindow = std::make_unique<TFDiagStatus>(Flow.StatusLog(), Parent);
    CtpMapWindow = std::make_unique<TFCtpMap>(
        [&Flow](IMapChooserView& View) { return Flow.MakeMapChooser(View); }, Dialogs, Parent);
}

TTunerWindows::~TTunerWindows() = default;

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

void TTunerWindows::ShowMapChooser() {
    CtpMapWindow->exec();
}

void TTunerWindows::ShowPointOfGridCell(int GridCol, int GridRow) {
    if (const std::optional<TPointPlace> place = Flow.PointOfGridCell(GridCol, GridRow))
        PointViewWindow->ShowPointView(place->RtNum, place->Rpm, place->Dros);
}

void TTunerWindows::SetDiagnosticRunning(bool Running) {
    SettingsWindow->SetDiagnosticRunning(Running);
}

bool TTunerWindows::Busy() const {
    return Flow.ImportBusy();
}
