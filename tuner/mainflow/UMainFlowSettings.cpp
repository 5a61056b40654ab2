// The settings the main window shows and changes itself: its placement, the live chart, the
// trust marks, the learning switches and the folder of the grid picture. The window asks and
// tells through these, so it never reads or writes a setting.
#include "UMainFlow.h"

TWindowPlacement TMainFlow::StoredPlacement() const {
    const TSettingsInterfaceUser& ui = State.GetSettings().InterfaceUser;
    return {QRect(ui.FormPositionX, ui.FormPositionY, ui.FormWidth, ui.FormHeight),
            ui.FormMaximize};
}

void TMainFlow::StorePlacement(const TWindowPlacement& Placement) {
    TSettingsInterfaceUser& ui = State.GetSettings().InterfaceUser;
    ui.FormPositionX = Placement.Bounds.x();
    ui.FormPositionY = Placement.Bounds.y();
    ui.FormWidth = Placement.Bounds.width();
    ui.FormHeight = Placement.Bounds.height();
    ui.FormMaximize = Placement.Maximized;
}

bool TMainFlow::LiveChartShown() const {
    return State.GetSettings().InterfaceUser.LiveChart;
}

void TMainFlow::SetLiveChart(bool Shown) {
    State.GetSettings().InterfaceUser.LiveChart = Shown;
}

bool TMainFlow::TrustMarksShown() const {
    return State.GetSettings().InterfaceUser.TrustMarks;
}

TSettingsControl TMainFlow::LearningSwitches() const {
    return State.GetSettings().Control;
}

void TMainFlow::UseDevice(const QString& Device) {
    State.GetSettings().ComPort.Device = Device;
}

void TMainFlow::UseWidebandDevice(const QString& Device) {
    State.GetSettings().Wideband.Port = Device;
}

TFileDialogRequest TMainFlow::PictureDialog() const {
    TFileDialogRequest r;
    r.Title = QStringLiteral("Сохранить таблицу как PNG");
    r.FileName = State.GetSessionName() + QStringLiteral(".png");
    r.InitialDir = State.GetSettings().Pathes.LogDir;
    r.Filter = QStringLiteral("Изображение PNG (*.png)");
    r.DefaultExt = QStringLiteral("png");
    return r;
}
