/*
 * Carries out the user's edits of learning: undo and redo, clearing points, and locking them.
 * Commands that change learning or locks first ask Refused(), then put any questions to the user,
 * then change the tuner state and last tell the host, so that it hears of a change already made.
 * The cell menu works in two steps: CellMenu() records the selected points and the action offered,
 * and the command later gets that record back and checks it against the present grid with
 * StillThere().
 */
#include "UEditFlow.h"

#include "UGridGeometry.h"

#include <algorithm>
#include <iterator>

namespace {
const QString kActionClearAll = QStringLiteral("очистка обучения");
const QString kActionClearPoint = QStringLiteral("очистка обучения РТ");
const QString kActionClearSelected = QStringLiteral("очистка обучения в выбранных РТ");
const QString kActionLock = QStringLiteral("блокировка РТ");
const QString kActionUnlock = QStringLiteral("разблокировка РТ");
} // namespace

TEditFlow::TEditFlow(TTunerState& State, IUserDialogs& Dialogs, TGridSelection& Selection,
                     TLiveFollow& Follow, TEditHost Host)
    : State(State), Dialogs(Dialogs), Selection(Selection), Follow(Follow), Host(std::move(Host)) {}

// The host's reason doubles as the flag: an empty text means history may move, and any other text
// is shown to the user as the end of the sentence.
bool TEditFlow::HistoryBusy(const QString& What) {
    const QString why = Host.Busy();
    if (why.isEmpty()) return false;
    Dialogs.ShowMessage(What + QStringLiteral(" сейчас нельзя: ") + why + u'.');
    return true;
}

void TEditFlow::Undo() {
    if (Refused()) return;
    if (HistoryBusy(QStringLiteral("Отменить действие"))) return;
    // The host is told only when the state reports that a step was really taken.
    if (State.Undo()) Host.LearningChanged();
}

void TEditFlow::Redo() {
    if (Refused()) return;
    if (HistoryBusy(QStringLiteral("Повторить действие"))) return;
    if (State.Redo()) Host.LearningChanged();
}

// Without a step to take back or do again, the caption keeps the plain default from TEditMenu and
// only the enabled flag is false.
TEditMenu TEditFlow::EditMenu() const {
    TEditMenu m;
    const TLearningHistory& h = State.History();
    if (h.CanUndo()) m.UndoCaption = QStringLiteral("Отменить: ") + h.UndoAction();
    m.UndoEnabled = h.CanUndo();
    if (h.CanRedo()) m.RedoCaption = QStringLiteral("Повторить: ") + h.RedoAction();
    m.RedoEnabled = h.CanRedo();
    return m;
}

// Asks only when the list holds locked points, and removes them unless the user agrees to clear
// them too. The list can come back empty, so callers must allow for that.
void TEditFlow::KeepLocked(std::vector<int>& RtNums) {
    const auto locked =
        std::count_if(RtNums.begin(), RtNums.end(), [this](int n) { return State.IsLocked(n); });
    if (locked == 0) return;
    // The safe answer is the default one: No keeps what the user locked.
    if (Dialogs.AskYesNo(
            QStringLiteral("Очистить также обучение заблокированных точек (%1)?").arg(locked)))
        return;
    RtNums.erase(
        std::remove_if(RtNums.begin(), RtNums.end(), [this](int n) { return State.IsLocked(n); }),
        RtNums.end());
}

void TEditFlow::ClearAllLearning() {
    if (Refused()) return;
    if (!Dialogs.AskYesNo(QStringLiteral("Вы действительно хотите очистить все обучение?"))) return;
    // Every point goes, its counts of refused samples with it (points without any are skipped).
    std::vector<int> points;
    for (int n = 0; n < kRtCount; ++n)
        points.push_back(n);
    // Only points with samples go into the question about locked ones, so its count leaves out
    // locked points that have nothing learned.
    std::vector<int> learned;
    std::copy_if(points.begin(), points.end(), std::back_inserter(learned), [this](int n) {
        return State.GetRtList().GetByNum(static_cast<uint8_t>(n)).GetHitCount() > 0;
    });
    KeepLocked(learned);
    // A locked point stays in the list only if it is still in learned. Say 5 and 9 are locked and
    // only 5 has samples: Yes clears 5, No keeps it, and 9 is left out either way.
    points.erase(std::remove_if(points.begin(), points.end(),
                                [&](int n) {
                                    return State.IsLocked(n) &&
                                           std::find(learned.begin(), learned.end(), n) ==
                                               learned.end();
                                }),
                 points.end());
    State.ClearPoints(points, kActionClearAll);
    Host.LearningChanged();
}

void TEditFlow::ClearPointLearning() {
    if (Refused()) return;
    const int rtNum = RtNumOf(Selection.Cell().Row, Selection.Cell().Col);
    const TObjRt& rt = State.GetRtList().GetByNum(static_cast<uint8_t>(rtNum));
    if (rt.GetHitCount() == 0) return;
    // Paused only after the early returns, so each pause reaches the Resume below, whatever the
    // answer. Resume gets back the value Pause returned. The point number was taken before the
    // question, so the answer applies to the point asked about.
    const bool following = Follow.Pause();
    const QString question =
        State.IsLocked(rtNum)
            ? QStringLiteral("Точка заблокирована. Все равно очистить ее обучение?")
            : QStringLiteral("Вы уверенны что хотите очистить обучение этой РТ?");
    if (Dialogs.AskYesNo(question)) {
        State.ClearPoints({rtNum}, kActionClearPoint);
        Host.PointChanged(rtNum);
    }
    Follow.Resume(following);
}

// Points without samples are dropped before the question, so the number shown counts only those
// with something to clear. Locked points get a second question from KeepLocked.
void TEditFlow::ClearSelectedLearning(const TCellMenu& Menu) {
    if (Refused()) return;
    if (!StillThere(Menu.Points)) return;
    std::vector<int> points;
    for (const TPointTarget& p : Menu.Points)
        if (State.GetRtList().GetByNum(static_cast<uint8_t>(p.RtNum)).GetHitCount() > 0)
            points.push_back(p.RtNum);
    if (points.empty()) return;
    const bool following = Follow.Pause();
    if (Dialogs.AskYesNo(
            QStringLiteral("Вы уверенны что хотите очистить обучение выбранных РТ (%1)?")
                .arg(points.size()))) {
        KeepLocked(points);
        // Empty when every chosen point was locked and the user kept them; then nothing is cleared
        // and the host is not told.
        if (!points.empty()) {
            State.ClearPoints(points, kActionClearSelected);
            Host.LearningChanged();
        }
    }
    Follow.Resume(following);
}

void TEditFlow::BlockSelected(int Col1, int Row1, int Col2, int Row2) {
    Selection.SelectBlock(Col1, Row1, Col2, Row2);
}

// Records each point's RPM and throttle along with its number, because the number alone would not
// show that the grid changed while a menu was open. Both edges of the block are included, so a
// single cell gives one point.
std::vector<TPointTarget> TEditFlow::SelectedPoints() const {
    std::vector<TPointTarget> out;
    const TGridBlock& block = Selection.Block();
    for (int row = block.Top; row <= block.Bottom; ++row)
        for (int col = block.Left; col <= block.Right; ++col) {
            const TObjRt& rt = State.GetRtList().GetByNum(static_cast<uint8_t>(RtNumOf(row, col)));
            out.push_back({rt.RtNum, rt.RtRpm, rt.RtDros});
        }
    return out;
}

// One point that no longer matches refuses the whole action, so a block is never changed in part.
bool TEditFlow::StillThere(const std::vector<TPointTarget>& Points) {
    for (const TPointTarget& p : Points) {
        // The mask only keeps the lookup within a byte; a number out of range is still refused by
        // the test that follows.
        const TObjRt& rt = State.GetRtList().GetByNum(static_cast<uint8_t>(p.RtNum & 255));
        if (p.RtNum < 0 || p.RtNum >= kRtCount || rt.RtRpm != p.Rpm || rt.RtDros != p.Dros) {
            Dialogs.ShowMessage(QStringLiteral("Сетка режимных точек изменилась, пока было открыто "
                                               "меню: точка %1 x %2% больше не существует.\rНичего "
                                               "не изменено.")
                                    .arg(p.Rpm)
                                    .arg(p.Dros));
            return false;
        }
    }
    return true;
}

TCellMenu TEditFlow::CellMenu() const {
    TCellMenu m;
    m.Points = SelectedPoints();
    m.Block = m.Points.size() > 1;
    // One unlocked point is enough to offer locking. With three of four points locked the menu
    // locks the block; only when all four are locked does it offer to unlock.
    m.Lock = std::any_of(m.Points.begin(), m.Points.end(),
                         [this](const TPointTarget& p) { return !State.IsLocked(p.RtNum); });
    if (m.Block)
        m.LockCaption = m.Lock ? QStringLiteral("Заблокировать выбранные РТ")
                               : QStringLiteral("Разблокировать выбранные РТ");
    else
        m.LockCaption =
            m.Lock ? QStringLiteral("Заблокировать точку") : QStringLiteral("Разблокировать точку");
    return m;
}

void TEditFlow::SetLocked(const TCellMenu& Menu) {
    if (Refused()) return;
    if (Menu.Points.empty() || !StillThere(Menu.Points)) return;
    std::vector<int> points;
    for (const TPointTarget& p : Menu.Points)
        points.push_back(p.RtNum);
    // The direction comes from the menu record and is not worked out again, so the action matches
    // the caption the user chose even if locks changed meanwhile.
    State.SetLocked(points, Menu.Lock, Menu.Lock ? kActionLock : kActionUnlock);
    Host.LearningChanged();
}

// The masks fold both indexes into 0..15, so 16 reads as 0 and -1 as 15.
bool TEditFlow::CellLocked(int Col, int Row) const {
    return State.IsLocked(RtNumOf(Row & 15, Col & 15));
}
