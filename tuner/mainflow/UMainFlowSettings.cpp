// The settings the main window shows and changes itself: its placement, the live chart, the
// trust marks, the learning switches and the folder of the grid picture. The window asks and
// tells through these, so it never reads or writes a setting.
#include "UMainFlow.h"

TWindowPlacement TMainFlow::StoredPlacement() const {
    const TSettingsInterfaceUser& ui = State.Settings->InterfaceUser;
    return {QRect(ui.FormPositionX, ui.FormPositionY, ui.FormWidth, ui.FormHeight),
            ui.FormMaximize};
}

void TMainFlow::StorePlacement(const TWindowPlacement& Placement) {
    TSettingsInterfaceUser& ui = State.Settings->InterfaceUser;
    ui.FormPositionX = Placement.Bounds.x();
    ui.FormPositionY = Placement.Bounds.y();
    ui.FormWidth = Placement.Bounds.width();
    ui.FormHeight = Placement.Bounds.height();
    ui.FormMaximize = Placement.Maximized;
}

bool TMainFlow::LiveChartShown() const {
    return State.Settings->InterfaceUser.LiveChart;
}

void TMainFlow::SetLiveChart(bool Shown) {
    State.Settings->InterfaceUser.LiveChart = Shown;
}

bool TMainFlow::TrustMarksShown() const {
    return State.Settings->InterfaceUser.TrustMarks;
}

TSettingsControl TMainFlow::LearningSwitches() const {
    return State.Settings->Control;
}

void TMainFlow::UseDevice(const QString& Device) {
    State.Settings->ComPort.Device = Device;
}

TFileDialogRequest TMainFlow::PictureDialog() const {
    TFileDialogRequest r;
    r.Title = QStringLiteral("Сохранить таблицу как PNG");
    r.FileName = State.GetSessionName() + QStringLiteral(".png");
    r.InitialDir = State.Settings->Pathes.LogDir;
    r.Filter = QStringLiteral("Изображение PNG (*.png)");
    r.DefaultExt = QStringLiteral("png");
    return r;
}
