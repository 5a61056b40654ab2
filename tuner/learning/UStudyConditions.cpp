/*
 * Ties each learning condition to the sample flag with its outcome and to the settings switch that
 * enables it, through member pointers, so code can loop over conditions instead of naming fields.
 * A condition's number is its place in the table, and the cases of StudyConditionColumns use the
 * same numbers, so the two must change together. ControlForLog joins them: it looks up each
 * condition's columns in a log and turns off the switches of those it cannot judge.
 */
#include "UStudyConditions.h"

#include <algorithm>

const std::array<TStudyCondition, kStudyConditionCount>& StudyConditions() {
    // Built on the first call and shared from then on, so references to it stay valid.
    static const std::array<TStudyCondition, kStudyConditionCount> conditions = {{
        {"StudyEngine", QStringLiteral("Двигатель заведен"), &TObjLogItem::StudyEngine,
         &TSettingsControl::EngineWork},
        {"StudyRpmDrosStan", QStringLiteral("Станц. RPM/Дроссель"), &TObjLogItem::StudyRpmDrosStan,
         &TSettingsControl::StanRpmDros},
        {"StudyRpmDrosRadius", QStringLiteral("Радиус RPM/Дроссель"),
         &TObjLogItem::StudyRpmDrosRadius, &TSettingsControl::RadiusRpmDros},
        {"StudyO2Stan", QStringLiteral("Станционарность по ДК"), &TObjLogItem::StudyO2Stan,
         &TSettingsControl::StanO2},
        {"StudyO2Start", QStringLiteral("Работа по ДК"), &TObjLogItem::StudyO2Start,
         &TSettingsControl::O2Start},
        {"StudyAlf", QStringLiteral("Смесь (ALF)"), &TObjLogItem::StudyAlf, &TSettingsControl::Alf},
        {"StudyTWAT", QStringLiteral("Температура двигателя"), &TObjLogItem::StudyTWAT,
         &TSettingsControl::TWAT},
        {"StudyAdsorber", QStringLiteral("Продувка адсорбера"), &TObjLogItem::StudyAdsorber,
         &TSettingsControl::Adsorber},
        {"StudyFuel", QStringLiteral("Флаг топливоподачи"), &TObjLogItem::StudyFuel,
         &TSettingsControl::Fuel},
    }};
    return conditions;
}

const TStudyCondition& WidebandCondition() {
    static const TStudyCondition condition{"StudyWideband", QStringLiteral("Широкополосный ДК"),
                                           &TObjLogItem::StudyWideband,
                                           &TSettingsControl::Wideband};
    return condition;
}

// The sample's O2Start and Alf flags must be set before this call. Either one being false is
// enough to hand the sample to the wideband.
bool JudgedByWideband(const TObjLogItem& LogItem, const TSettingsControl& Control) {
    if (!Control.Wideband || LogItem.WbState == static_cast<uint8_t>(TSampleWbState::None))
        return false;
    // In the closed loop at 14.7 the narrowband already learns what the engine needs; the
    // wideband, whose gas lags the injection by the exhaust's transport, would only add the
    // loop's swing to it. It measures where the narrowband cannot. (Both verdicts are the
    // sample's own, judged before this.)
    return !(LogItem.StudyO2Start && LogItem.StudyAlf);
}

bool ConditionApplies(size_t Condition, bool ByWideband) {
    if (!ByWideband) return true;
    // Compares the flag itself and not the number, so this survives a reordering of the table.
    // Condition must be a valid index.
    const auto flag = StudyConditions()[Condition].Flag;
    return flag != &TObjLogItem::StudyO2Stan && flag != &TObjLogItem::StudyO2Start &&
           flag != &TObjLogItem::StudyAlf;
}

std::vector<int> StudyConditionColumns(int Condition, const TSettingsStudy& Study) {
    // Order within a list matters: ControlForLog reports the first absent column, so a log with
    // neither 40 nor 39 names 40.
    switch (Condition) {
    case 0:
        return {33}; // engine running
    case 1:
    case 2:
        return {20, 18}; // speed, throttle
    case 3:
        if (Study.O2LastCycle) return {43, 44};
        return {43};
    case 4:
        return {40, 39}; // closed loop, its zone
    case 5:
        return {26}; // mixture
    case 6:
        return {14}; // coolant
    case 7:
        return {48}; // canister purge
    case 8:
        return {34}; // fuel cut
    default:
        // An unknown number has no inputs, so ControlForLog would find nothing absent and leave
        // its switch alone.
        return {};
    }
}

// Works on a copy of the switches. Unjudged is appended to, not cleared, and may be null. The
// Wideband switch passes through unchanged.
TSettingsControl ControlForLog(const TSettingsControl& Control, const TSettingsStudy& Study,
                               const TLogCaptionIndex& Index,
                               std::vector<TUnjudgedCondition>* Unjudged) {
    TSettingsControl control = Control;
    auto present = [&Index](int column) {
        return std::find(Index.begin(), Index.end(), column) != Index.end();
    };
    for (int c = 0; c < kStudyConditionCount; ++c)
        for (int column : StudyConditionColumns(c, Study))
            if (!present(column)) {
                // Leaving the column loop here lists a condition once at most. A log with column
                // 20 but not 18 turns off conditions 1 and 2 and adds {1, 18} and {2, 18}.
                control.*StudyConditions()[static_cast<size_t>(c)].Switch = false;
                if (Unjudged) Unjudged->push_back({c, column});
                break;
            }
    return control;
}
