#pragma once

#include "IMainWindow.h"
#include "UGridSelection.h"

#include <QTimer>
#include <functional>
#include <optional>

// The grid's selection and the live point: the selection follows each live sample's point until
// the user picks a cell; 3 s after the user's last choice it follows the live point again. The
// program's moves of the selection do not count as the user's.
class TLiveFollow {
public:
    // Shown: the selected cell is to be shown ("Текущая точка"). Live: the live point while
    // diagnostics run, nothing otherwise.
    // A cell selected, by the user or by the program, becomes Selection's cell.
    TLiveFollow(IMainWindow& Window, TGridSelection& Selection,
                std::function<void(int Col, int Row)> Shown,
                std::function<std::optional<TGridCell>()> Live);

    int SelectedCol() const { return Selection.Cell().Col; }
    int SelectedRow() const { return Selection.Cell().Row; }
    bool UserBrowsing() const { return Browsing; }

    // Start-up: the program follows, nothing is pending.
    void Reset();
    // The selection moved to a data cell: the user's choice unless the program moved it.
    void CellSelected(int Col, int Row);
    // A live sample's cell: the selection goes there unless the user browses.
    void LiveSample(int Col, int Row);
    // The follow timer ran out: back to the live point.
    void Tick();
    // While the user answers a question about the selected cell the selection stays; Resume
    // with what Pause returned.
    bool Pause();
    void Resume(bool WasFollowing);

private:
    friend class TMainFlowProbe;

    IMainWindow& Window;
    std::function<void(int, int)> Shown;
    std::function<std::optional<TGridCell>()> Live;
    TGridSelection& Selection;
    bool Browsing = false;
    bool ByProgram = false;
    QTimer FollowTimer;

    void SelectByProgram(int Col, int Row);
};
