#pragma once

#include "IMainWindow.h"
#include "UGridSelection.h"
#include "ULiveFollow.h"
#include "UTunerState.h"

#include <QString>
#include <functional>
#include <vector>

// A point as a menu saw it: its number and grid node, so that a change of the grid meanwhile is
// noticed.
struct TPointTarget {
    int RtNum = 0;
    int Rpm = 0;
    int Dros = 0;
    bool operator==(const TPointTarget&) const = default;
};

// The grid's context menu for the selection (one cell or a block).
struct TCellMenu {
    std::vector<TPointTarget> Points; // the selection, as the menu was opened
    bool Block = false;               // more than one point
    bool Lock = true;                 // the lock item locks (else it unlocks)
    QString LockCaption; // "Заблокировать точку", "Разблокировать выбранные РТ", ...
};

// What the edit commands need of the flow that hosts them.
struct TEditHost {
    // Why the history may not change now ("идет обучение по логу", ...); empty when it may.
    std::function<QString()> Busy;
    // The learning changed as a whole, or in one point: saved, then shown.
    std::function<void()> LearningChanged;
    std::function<void(int RtNum)> PointChanged;
    // True when no change may be made now (the session still loads); the host has told why.
    std::function<bool()> Refused;
};

// The commands that change the learning as a whole or in chosen points: clearing, locking, and
// "Правка" with its undo and redo. Each change is one step of the tuner state's history; the
// host saves it like every change of the learning. They act on the grid's selection.
class TEditFlow {
public:
    TEditFlow(TTunerState& State, IUserDialogs& Dialogs, TGridSelection& Selection,
              TLiveFollow& Follow, TEditHost Host);

    // Each clearing is a step that can be undone. Locked points keep their learning unless the
    // user says otherwise; a single locked point is cleared only when the user confirms.
    void ClearAllLearning();
    void ClearPointLearning();
    // "Очистить обучение в выбранных РТ", for the block the menu was opened on.
    void ClearSelectedLearning(const TCellMenu& Menu);

    // "Правка": undo and redo of the steps of the learning; refused, with a message, while a
    // re-learning runs or a session opens.
    void Undo();
    void Redo();
    TEditMenu EditMenu() const;

    // A block of cells selected by dragging or Shift+click (throttle and RPM indexes, any
    // corners); a plain selection is the block of one cell.
    void BlockSelected(int Col1, int Row1, int Col2, int Row2);
    // The context menu of the selection, and its lock item: the points as the menu saw them are
    // locked or unlocked, one step. A point whose grid node changed meanwhile changes nothing.
    TCellMenu CellMenu() const;
    void SetLocked(const TCellMenu& Menu);
    // Whether a data cell (throttle and RPM index) gets the lock mark.
    bool CellLocked(int Col, int Row) const;

private:
    TTunerState& State;
    IUserDialogs& Dialogs;
    TGridSelection& Selection;
    TLiveFollow& Follow;
    TEditHost Host;

    std::vector<TPointTarget> SelectedPoints() const;
    // Whether the points still sit where the menu saw them; says so when not.
    bool StillThere(const std::vector<TPointTarget>& Points);
    // Asks whether locked points among RtNums are cleared too (default: they keep their
    // learning); RtNums loses them unless so.
    void KeepLocked(std::vector<int>& RtNums);
    bool HistoryBusy(const QString& What);
    bool Refused() const { return Host.Refused && Host.Refused(); }
};
