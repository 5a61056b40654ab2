#include "ULiveFollow.h"

TLiveFollow::TLiveFollow(IMainWindow& Window, TGridSelection& Selection,
                         std::function<void(int, int)> Shown,
                         std::function<std::optional<TGridCell>()> Live)
    : Window(Window), Shown(std::move(Shown)), Live(std::move(Live)), Selection(Selection) {
    FollowTimer.setInterval(3000);
    FollowTimer.setSingleShot(true);
    QObject::connect(&FollowTimer, &QTimer::timeout, [this] { Tick(); });
}

void TLiveFollow::Reset() {
    FollowTimer.stop();
    Browsing = false;
    ByProgram = false;
}

void TLiveFollow::CellSelected(int Col, int Row) {
    Selection.SelectCell(Col, Row);
    Shown(Col, Row);
    if (ByProgram) return;
    Browsing = true;
    FollowTimer.start();
}

void TLiveFollow::SelectByProgram(int Col, int Row) {
    ByProgram = true;
    Window.SelectGridCell(Col, Row);
    CellSelected(Col, Row);
    ByProgram = false;
}

void TLiveFollow::LiveSample(int Col, int Row) {
    if (!Browsing) SelectByProgram(Col, Row);
}

void TLiveFollow::Tick() {
    Browsing = false;
    FollowTimer.stop();
    const std::optional<TGridCell> live = Live();
    if (!live) return;
    Window.CloseMenus();
    SelectByProgram(live->Col, live->Row);
}

bool TLiveFollow::Pause() {
    const bool following = FollowTimer.isActive();
    FollowTimer.stop();
    return following;
}

void TLiveFollow::Resume(bool WasFollowing) {
    if (WasFollowing) FollowTimer.start();
}
