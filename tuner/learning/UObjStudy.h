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

    // At the start of diagnostics and whenever a diagnostic session opens.
    void Reset();

    // Nearest grid point of the active model into AdditRtRpm, AdditRtDros, AdditRtNum.
    static void ReadMessageParseRT(TObjLogItem& LogItem, const TObjCtpProgram& Program);
    // The nine conditions into the Study fields and AdditIsSave. Needs ReadMessageParseRT first.
    void ReadMessageCheckStudy(TObjLogItem& LogItem, const TObjCtpProgram& Program,
                               const TSettingsStudy& Study, const TSettingsControl& Control);
};
