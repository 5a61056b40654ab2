#pragma once

#include "ULogColumns.h"
#include "UObjLogItem.h"
#include "UStudySettings.h"

#include <QString>
#include <array>
#include <vector>

inline constexpr int kStudyConditionCount = 9;

// One learning condition: the sample's field that holds its outcome, the switch that lets it
// block learning, and the learning panel's caption.
struct TStudyCondition {
    const char* Key; // the field's name, as machine-readable output names it
    QString Caption;
    bool TObjLogItem::*Flag;
    bool TSettingsControl::*Switch;
};

// The nine conditions in the order in which AdditIsSave combines them; per-condition counts
// are kept in this order.
const std::array<TStudyCondition, kStudyConditionCount>& StudyConditions();

// The wideband's own condition, beside the nine: shown, counted and named only while a
// wideband is configured, so that nothing changes without one.
const TStudyCondition& WidebandCondition();

// A sample is judged by its wideband reading when one is configured (the sample carries a
// state), the wideband's switch is on and the sample is out of the closed loop at 14.7 (its own
// flags judged already).
bool JudgedByWideband(const TObjLogItem& LogItem, const TSettingsControl& Control);

// Whether the condition (StudyConditions() index) takes part for a sample judged by its
// wideband or not (JudgedByWideband): the three conditions of the narrowband sensor (its
// switching, the closed loop, 14.7) step aside for a wideband reading.
bool ConditionApplies(size_t Condition, bool ByWideband);

// A condition that a log cannot judge: Column is the first of its inputs the log lacks.
struct TUnjudgedCondition {
    int Condition = 0;
    int Column = 0;
};

// The log columns a condition's judgement reads (O2.LastCycle adds the previous-cycle state).
std::vector<int> StudyConditionColumns(int Condition, const TSettingsStudy& Study);

// The switches for replaying a log with the given caption index: a condition whose inputs the
// log lacks cannot be judged, so it counts as met (its switch is turned off). Every such
// condition, switched on or not, is listed in Unjudged.
TSettingsControl ControlForLog(const TSettingsControl& Control, const TSettingsStudy& Study,
                               const TLogCaptionIndex& Index,
                               std::vector<TUnjudgedCondition>* Unjudged = nullptr);
