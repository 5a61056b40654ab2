#include "UTunerWindows.h"

#include "UFormAbout.h"
#include "UFormCtpMap.h"
#include "UFormDiagStatus.h"
#include "UFormRT.h"
#include "UFormSettings.h"
#include "UFromExport.h"
#include "UGridGeometry.h"
#include "UMainFlow.h"

TTunerWindows::TTunerWindows(TMainFlow& Flow, QWidget* Parent) : Flow(Flow) {
    AboutWindow = std::make_unique<TFAbout>(Parent);
    SettingsWindow = std::make_unique<TFSettings>(
        *Flow.State.Settings, [&Flow](bool Refresh) { Flow.RecalcGridColors(Refresh); },
        Flow.DiagnosticRunning, Parent);
    PointViewWindow = std::make_unique<TFRT>(Flow.State, Flow, Parent);
    ExportWindow = std::make_unique<TFExport>(Flow.State, Parent);
    // The preview of the prepared table follows the export's options.
    ExportWindow->OnOptionsChanged = [&Flow] { Flow.RefreshGrid(true); };
    DiagStatusWindow = std::make_unique<TFDiagStatus>(Flow.Diagnostic.LogSession, Parent);
    CtpMapWindow = std::make_unique<TFCtpMap>(*Flow.State.Settings, Parent);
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
    if (!IsDataGridCell(GridCol, GridRow)) return;
    const int dros = PointIndexOfGridCell(GridCol);
    const int rpm = PointIndexOfGridCell(GridRow);
    const TObjCtpProgram& model = Flow.State.GetActiveCtpProgram();
    PointViewWindow->ShowPointView(RtNumOf(rpm, dros), model.ValueRPM[static_cast<size_t>(rpm)],
                                   model.ValueDros[static_cast<size_t>(dros)]);
}

void TTunerWindows::SetDiagnosticRunning(bool Running) {
    SettingsWindow->SetDiagnosticRunning(Running);
}

bool TTunerWindows::Busy() const {
    return Flow.ImportBusy();
}
