#pragma once

#include "UGridGeometry.h"
#include "UObjCtpProgram.h"
#include "UObjRt.h"

#include <QString>
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

// One undoable change of the learning. It holds the other side of the change: before an undo
// what the change replaced, after it what the undo replaced, so undo and redo are the same swap.
// Points are moved in and out, never copied: the samples are held, not duplicated.
struct TLearningStep {
    QString Action; // what the menu names: "Отменить: " + Action
    struct TPoint {
        int RtNum = 0;
        TObjRt Other;
        // The point's sample count and counts right after the last swap: samples that reached
        // it since (live ones) go along at the next swap, so no swap loses them.
        size_t Mark = 0;
        TRtCounts MarkCounts;
    };
    std::vector<TPoint> Points;
    // A firmware import: the imported model's slot and which model was active.
    bool SwapsModel = false;
    std::unique_ptr<TObjCtpProgram> OtherModel;
    bool OtherImported = false;
    bool SwapsLocks = false;
    TRtLocks OtherLocks;
};

// Swaps one point with the step's side of it. Samples and counts the point took since the last
// swap go along when the other side sits on the same grid node.
void SwapStepPoint(TObjRt& Current, TLearningStep::TPoint& Step);

// The steps that can be undone and redone, newest last. A new step ends what could be redone;
// the oldest go beyond Depth.
class TLearningHistory {
public:
    static constexpr size_t Depth = 30;

    void Record(TLearningStep Step);
    bool CanUndo() const { return !Undos.empty(); }
    bool CanRedo() const { return !Redos.empty(); }
    QString UndoAction() const { return Undos.empty() ? QString() : Undos.back().Action; }
    QString RedoAction() const { return Redos.empty() ? QString() : Redos.back().Action; }
    // The step to swap next; after the swap Undone/Redone moves it to the other list.
    TLearningStep& NextUndo() { return Undos.back(); }
    TLearningStep& NextRedo() { return Redos.back(); }
    void Undone();
    void Redone();
    void Clear();

private:
    std::deque<TLearningStep> Undos;
    std::deque<TLearningStep> Redos;
};
