#pragma once

#include "UFuncOther.h"
#include "UObjCtpProgram.h"
#include "UObjLogItem.h"
#include "UStudySettings.h"

#include <cstdint>

// Point classification and the nine learning conditions, with the state they carry from one
// live sample to the next. The diagnostic controller owns one and calls it per sample.
class TObjStudy {
public:
    TArrayBoolean StudyO2Stan;
    TArrayBoolean StudyO2StanLast{false};
    uint8_t StudyLastRt = 0;
    uint32_t StudyRDCycles = 0;
    // When the purge was last seen on (CounterTime), for the purge tail.
    uint32_t StudyPurgeTime = 0;
    bool StudyPurgeSeen = false;
    // The samples carry their time; a log without its time column cannot time the purge tail,
    // so there the purge flag alone decides.
    bool TimedSamples = true;

    // At the start of diagnostics and whenever a diagnostic session opens.
    void Reset();

    // Nearest grid point of the active model into AdditRtRpm, AdditRtDros, AdditRtNum.
    static void ReadMessageParseRT(TObjLogItem& LogItem, const TObjCtpProgram& Program);
    // The nine conditions into the Study fields and AdditIsSave. Needs ReadMessageParseRT first.
    void ReadMessageCheckStudy(TObjLogItem& LogItem, const TObjCtpProgram& Program,
                               const TSettingsStudy& Study, const TSettingsControl& Control);
    // A sample that arrived on another grid, judged again on Program's: its point, the radius
    // around it and the conditions of the sample itself. The two conditions that follow the
    // stream (stationarity, the oxygen sensor's switching) keep the verdict the sample had on
    // arrival: the samples around it are not held, so they cannot be judged again.
    static void JudgeOnGrid(TObjLogItem& LogItem, const TObjCtpProgram& Program,
                            const TSettingsStudy& Study, const TSettingsControl& Control);

private:
    // Within the radius around its node, towards the neighbour on the sample's side.
    static bool NearNode(const TObjLogItem& LogItem, const TObjCtpProgram& Program,
                         const TSettingsStudy& Study);
    // The conditions of the sample's own flags and values (4..9).
    static void JudgeOwnFlags(TObjLogItem& LogItem, const TSettingsStudy& Study);
    // Every condition that is switched on is met; with a wideband, its reading is judged too.
    static bool MeetsSwitchedOn(TObjLogItem& LogItem, const TSettingsControl& Control);
};
