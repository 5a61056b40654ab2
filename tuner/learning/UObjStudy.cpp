#include "UObjStudy.h"

#include "UGridGeometry.h"
#include "UStudyConditions.h"

#include <cmath>
#include <cstdlib>

namespace {
// The quotients are of whole numbers, so they are rounded exactly in integers: the same result
// as rounding the extended-precision quotient, without the cost of the floating-point rounding
// calls on every live sample.
int64_t RoundDivHalfEven(int64_t num, int64_t den) {
    if (num < 0) return -RoundDivHalfEven(-num, den);
    const int64_t q = num / den;
    const int64_t twice = 2 * (num % den);
    if (twice > den || (twice == den && (q & 1))) return q + 1;
    return q;
}

int64_t DivRoundUp(int64_t num, int64_t den) {
    if (num < 0) return -(-num / den);
    return (num + den - 1) / den;
}

// Where each cell of the grid ends (its node plus half the way to the next, rounded as the
// firmware's classification rounds), kept for the grid last seen on this thread: re-learning
// classifies millions of samples on one grid, and the divisions were a good part of the cost.
struct TGridEdges {
    TCtpTableName Rpm{}, Dros{};
    std::array<int64_t, kGridSize - 1> RpmEdge{}, DrosEdge{};
};

const TGridEdges& EdgesOf(const TObjCtpProgram& Program) {
    thread_local TGridEdges cache;
    thread_local bool known = false;
    if (known && cache.Rpm == Program.ValueRPM && cache.Dros == Program.ValueDros) return cache;
    cache.Rpm = Program.ValueRPM;
    cache.Dros = Program.ValueDros;
    for (size_t k = 0; k + 1 < kGridSize; ++k) {
        cache.RpmEdge[k] =
            cache.Rpm[k] + RoundDivHalfEven(int64_t(cache.Rpm[k + 1]) - cache.Rpm[k], 2);
        cache.DrosEdge[k] =
            cache.Dros[k] + RoundDivHalfEven(int64_t(cache.Dros[k + 1]) - cache.Dros[k], 2);
    }
    known = true;
    return cache;
}

// The neighbour node on the sample's side of node `i`.
int Neighbour(int i, bool nodeAboveSample) {
    if (nodeAboveSample) return i == 0 ? 1 : i - 1;
    return i == 15 ? 14 : i + 1;
}
} // namespace

void TObjStudy::Reset() {
    StudyLastRt = 0;
    StudyRDCycles = 0;
    StudyPurgeSeen = false;
    StudyPurgeTime = 0;
    StudyO2Stan.clear();
    const bool newest = StudyO2StanLast.empty() ? false : StudyO2StanLast.front();
    StudyO2StanLast.assign(1, newest);
}

void TObjStudy::ReadMessageParseRT(TObjLogItem& LogItem, const TObjCtpProgram& Program) {
    const TGridEdges& grid = EdgesOf(Program);
    const auto& V = grid.Rpm;
    const auto& D = grid.Dros;
    const int r = LogItem.ItemRPM;
    const int d = LogItem.ItemDros;

    int i = 15;
    if (r < V[0])
        i = 0;
    else if (r > V[15])
        i = 15;
    else
        for (int k = 0; k < 15; ++k)
            if (grid.RpmEdge[static_cast<size_t>(k)] >= r) {
                i = k;
                break;
            }

    int j = 15;
    if (d < D[0])
        j = 0;
    else if (d > D[15])
        j = 15;
    else
        for (int k = 0; k < 15; ++k)
            if (d < grid.DrosEdge[static_cast<size_t>(k)]) {
                j = k;
                break;
            }

    LogItem.AdditRtRpm = static_cast<uint16_t>(i);
    LogItem.AdditRtDros = static_cast<uint8_t>(j);
    LogItem.AdditRtNum = static_cast<uint8_t>(RtNumOf(i, j));
}

bool TObjStudy::NearNode(const TObjLogItem& LogItem, const TObjCtpProgram& Program,
                         const TSettingsStudy& Study) {
    const auto& V = Program.ValueRPM;
    const auto& D = Program.ValueDros;
    const int i = LogItem.AdditRtRpm & 15;
    const int j = LogItem.AdditRtDros & 15;
    const int64_t r = LogItem.ItemRPM;
    const int64_t d = LogItem.ItemDros;

    // Towards the neighbour on the sample's side.
    const int64_t Vi = V[static_cast<size_t>(i)];
    const bool rpmAbove = Vi > r;
    const int64_t W = V[static_cast<size_t>(Neighbour(i, rpmAbove))];
    // |Vi - W| / 2 * radius / 100
    const int64_t R = RoundDivHalfEven(std::llabs(Vi - W) * Study.RpmDrosRadiusRPM, 200);
    const bool rpmOk = rpmAbove ? r >= Vi - R : r <= Vi + R;

    const int64_t Dj = D[static_cast<size_t>(j)];
    const bool drosAbove = Dj > d;
    const int64_t E = D[static_cast<size_t>(Neighbour(j, drosAbove))];
    const int64_t C = DivRoundUp(std::llabs(Dj - E) * Study.RpmDrosRadiusDros, 200);
    const bool drosOk = drosAbove ? d >= Dj - C : d <= Dj + C;
    return rpmOk && drosOk;
}

void TObjStudy::JudgeOwnFlags(TObjLogItem& LogItem, const TSettingsStudy& Study) {
    LogItem.StudyO2Start = LogItem.FlagO2Start && LogItem.FlagO2Zone;
    // round(ALF * 10) = 147 with halves to even: 146.5 gives 146 and 147.5 gives 148. The
    // product of a float by 10 is exact in double.
    const double alf10 = static_cast<double>(LogItem.ItemALF) * 10;
    LogItem.StudyAlf = alf10 > 146.5 && alf10 < 147.5;
    LogItem.StudyEngine = LogItem.FlagEngine;
    LogItem.StudyTWAT = LogItem.ItemTWAT >= Study.Twat;
    LogItem.StudyAdsorber = !LogItem.FlagAdsorber;
    LogItem.StudyFuel = !LogItem.FlagFuelBlock;
}

bool TObjStudy::MeetsSwitchedOn(TObjLogItem& LogItem, const TSettingsControl& Control) {
    LogItem.StudyWideband = LogItem.WbState == static_cast<uint8_t>(TSampleWbState::Valid);
    const bool wideband = JudgedByWideband(LogItem, Control);
    LogItem.AdditWideband = wideband && LogItem.StudyWideband;
    // A condition that is switched off never blocks learning.
    bool save = true;
    save = save && (LogItem.StudyEngine || !Control.EngineWork);
    save = save && (LogItem.StudyRpmDrosStan || !Control.StanRpmDros);
    save = save && (LogItem.StudyRpmDrosRadius || !Control.RadiusRpmDros);
    if (wideband) {
        save = save && LogItem.StudyWideband;
    } else {
        save = save && (LogItem.StudyO2Stan || !Control.StanO2);
        save = save && (LogItem.StudyO2Start || !Control.O2Start);
        save = save && (LogItem.StudyAlf || !Control.Alf);
    }
    save = save && (LogItem.StudyTWAT || !Control.TWAT);
    save = save && (LogItem.StudyAdsorber || !Control.Adsorber);
    save = save && (LogItem.StudyFuel || !Control.Fuel);
    return save;
}

void TObjStudy::ReadMessageCheckStudy(TObjLogItem& LogItem, const TObjCtpProgram& Program,
                                      const TSettingsStudy& Study,
                                      const TSettingsControl& Control) {
    // 1. Radius around the node.
    LogItem.StudyRpmDrosRadius = NearNode(LogItem, Program, Study);

    // 2. Stationarity of speed and throttle: samples in a row in one point.
    if (LogItem.AdditRtNum == StudyLastRt) {
        ++StudyRDCycles;
    } else {
        StudyRDCycles = 0;
        StudyLastRt = LogItem.AdditRtNum;
    }
    LogItem.StudyRpmDrosStan = StudyRDCycles >= static_cast<uint32_t>(Study.RpmDrosCycleCount);

    // 3. Oxygen sensor switching within the remembered cycles. A negative length from the file
    // counts as 0: taken as unsigned it would grow the history without end.
    const unsigned capacity =
        Study.O2CycleCount < 0 ? 0u : static_cast<unsigned>(Study.O2CycleCount);
    PushHistory(StudyO2Stan, capacity, LogItem.FlagO2Status);
    PushHistory(StudyO2StanLast, capacity + 1, LogItem.FlagO2LastStatus);
    int n = 0;
    for (size_t k = 1; k < StudyO2Stan.size(); ++k)
        if (StudyO2Stan[k - 1] != StudyO2Stan[k]) ++n;
    if (Study.O2LastCycle)
        for (size_t k = 0; k < StudyO2Stan.size(); ++k)
            if (k + 1 < StudyO2StanLast.size() && StudyO2Stan[k] != StudyO2StanLast[k + 1]) ++n;
    LogItem.StudyO2Stan = n >= Study.O2CountSwitch;

    // 4..9. Flags and values of the sample itself.
    JudgeOwnFlags(LogItem, Study);
    // 8, held on after the purge ends while its vapour lingers.
    if (LogItem.FlagAdsorber) {
        StudyPurgeSeen = true;
        StudyPurgeTime = LogItem.CounterTime;
    } else if (Study.AdsorberTail > 0 && StudyPurgeSeen && TimedSamples) {
        // CounterTime counts hundredths of a second; a clock that went back (another log, a
        // new connection) ends the tail.
        const int64_t since = int64_t{LogItem.CounterTime} - StudyPurgeTime;
        if (since < 0)
            StudyPurgeSeen = false; // else the new clock would reach the old purge time again
        else if (since < int64_t{Study.AdsorberTail} * 100)
            LogItem.StudyAdsorber = false;
    }
    // 10.
    LogItem.AdditIsSave = MeetsSwitchedOn(LogItem, Control);
}

void TObjStudy::JudgeOnGrid(TObjLogItem& LogItem, const TObjCtpProgram& Program,
                            const TSettingsStudy& Study, const TSettingsControl& Control) {
    ReadMessageParseRT(LogItem, Program);
    LogItem.StudyRpmDrosRadius = NearNode(LogItem, Program, Study);
    // The purge tail followed the stream: its verdict on arrival stays.
    const bool inPurgeTail = !LogItem.StudyAdsorber && !LogItem.FlagAdsorber;
    JudgeOwnFlags(LogItem, Study);
    if (inPurgeTail && Study.AdsorberTail > 0) LogItem.StudyAdsorber = false;
    LogItem.AdditLocked = false;
    LogItem.AdditIsSave = MeetsSwitchedOn(LogItem, Control);
}
