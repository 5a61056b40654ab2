#pragma once

#include "UDisposal.h"
#include "UGridGeometry.h"
#include "UObjCtpProgram.h"
#include "UObjRt.h"
#include "UStudySettings.h"

#include <QString>
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

// A point as it stood right after a swap: what it took since can be told apart.
struct TRtMark {
    size_t Items = 0;
    uint32_t Hits = 0;
    TRtCounts Counts;
    TRtSpread Spread;
    TRtPlace Place;

    static TRtMark Of(const TObjRt& Rt) {
        return {Rt.LogList.size(), Rt.HitCount, Rt.Counts, Rt.Spread, Rt.Place};
    }
};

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
    // A firmware import that moved grid nodes: every point's mark after the last swap, and the
    // later samples that the grid in force refused when they were sorted into it (held so that
    // the swap back sorts them again), with the switches they were judged under.
    bool Regrid = false;
    std::vector<TRtMark> Marks;
    std::vector<TObjLogItem> Refused;
    TSettingsControl RefusedControl;

    // The samples the step holds: its points' and the refused ones.
    size_t HeldSamples() const;
};

// Swaps one point with the step's side of it. Samples and counts the point took since the last
// swap go along when the other side sits on the same grid node.
void SwapStepPoint(TObjRt& Current, TLearningStep::TPoint& Step);

// The steps that can be undone and redone, newest last. A new step ends what could be redone;
// the oldest go beyond Depth steps or beyond the samples the history may hold, though the
// newest step always stays. What goes is freed on a worker: a step may hold a whole session.
class TLearningHistory {
public:
    static constexpr size_t Depth = 30;

    // MaxSamples: what all steps together may hold.
    void Record(TLearningStep Step, size_t MaxSamples);
    bool CanUndo() const { return !Undos.empty(); }
    bool CanRedo() const { return !Redos.empty(); }
    size_t UndoCount() const { return Undos.size(); }
    QString UndoAction() const { return Undos.empty() ? QString() : Undos.back().Action; }
    QString RedoAction() const { return Redos.empty() ? QString() : Redos.back().Action; }
    // The step to swap next; after the swap Undone/Redone moves it to the other list.
    TLearningStep& NextUndo() { return Undos.back(); }
    TLearningStep& NextRedo() { return Redos.back(); }
    void Undone();
    void Redone();
    void Clear();
    size_t HeldSamples() const;

private:
    std::deque<TLearningStep> Undos;
    std::deque<TLearningStep> Redos;
    TDisposal Disposal;

    void Dispose(std::deque<TLearningStep>& Steps);
};
