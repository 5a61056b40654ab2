#include "UObjRt.h"

#include <algorithm>
#include <cmath>

void TObjRt::AddLogItem(const TObjLogItem& LogItem) {
    if (!LogItem.AdditIsSave) return;
    LogList.AddItem(LogItem);
    // Rounded, then its low 16 bits; a value read from a log may be negative or huge, and a
    // direct cast of such a float to 16 bits is undefined.
    const double rounded = std::nearbyint(static_cast<double>(LogItem.ItemFlowAirCycle));
    const int64_t whole = std::fabs(rounded) < 9.0e18 ? static_cast<int64_t>(rounded) : 0;
    const auto bcn = static_cast<uint16_t>(whole);
    ArrayBCN.push_back(bcn);
    ArrayKoef.push_back(LogItem.ItemKoef);
    Spread.Add(bcn, LogItem.ItemKoef, LogItem.CounterTime);
    ++HitCount;
}

void TObjRt::Clear() {
    ArrayBCN.clear();
    ArrayKoef.clear();
    LogList.Clear();
    HitCount = 0;
    Counts = {};
    Spread = {};
}

float TObjRt::GetKoefLog() const {
    if (ArrayKoef.empty()) return 1.0f;
    float sum = 0;
    for (float k : ArrayKoef)
        sum += k;
    return sum / static_cast<float>(ArrayKoef.size());
}

uint16_t TObjRt::GetBcnLog() const {
    uint32_t v = 0;
    if (!ArrayBCN.empty()) {
        uint32_t sum = 0;
        for (uint16_t b : ArrayBCN)
            sum += b;
        v = static_cast<uint32_t>(std::nearbyint(static_cast<double>(sum) / ArrayBCN.size()));
    }
    if (v == 0) v = CtpBcn; // a point without learning shows the firmware value
    return static_cast<uint16_t>(std::min<uint32_t>(v, 680));
}

float TObjRt::GetPcnLog() const {
    const float p = CtpPcn * GetKoefLog();
    if (p > 1.99209f) return 1.99209f;
    if (p < 0) return 0;
    return p;
}

TObjRtList::TObjRtList(const TObjCtpProgram& program) {
    for (int i = 0; i < kGridSize; ++i)
        for (int j = 0; j < kGridSize; ++j) {
            TObjRt& rt = Items[static_cast<size_t>(RtNumOf(i, j))];
            rt.RtNum = static_cast<uint8_t>(RtNumOf(i, j));
            rt.RtDros = static_cast<uint8_t>(program.ValueDros[static_cast<size_t>(j)]);
            rt.RtRpm = static_cast<uint16_t>(program.ValueRPM[static_cast<size_t>(i)]);
        }
    SetProgramValues(program);
}

void TObjRtList::SetProgramValues(const TObjCtpProgram& program) {
    for (int n = 0; n < kRtCount; ++n) {
        TObjRt& rt = Items[static_cast<size_t>(n)];
        const auto k = static_cast<size_t>(CtpTableIndexOfRt(n));
        rt.CtpBcn = static_cast<uint16_t>(program.ValueBCN[k]);
        rt.CtpPcn = static_cast<float>(program.ValuePCN[k]);
    }
}

void TObjRtList::ImportCtpProgram(const TObjCtpProgram& program) {
    for (int i = 0; i < kGridSize; ++i)
        for (int j = 0; j < kGridSize; ++j) {
            const int n = RtNumOf(i, j);
            TObjRt& rt = Items[static_cast<size_t>(n)];
            const int dros = program.ValueDros[static_cast<size_t>(j)];
            const int rpm = program.ValueRPM[static_cast<size_t>(i)];
            if (rt.RtNum != n || rt.RtDros != dros || rt.RtRpm != rpm) {
                rt = TObjRt();
                rt.RtNum = static_cast<uint8_t>(n);
                rt.RtDros = static_cast<uint8_t>(dros);
                rt.RtRpm = static_cast<uint16_t>(rpm);
            }
        }
    SetProgramValues(program);
}

void TObjRtList::ImportLogList(const TObjLogList& list, bool CheckIsStudy) {
    for (const TObjLogItem& item : list.Items)
        if (!CheckIsStudy || item.AdditIsSave) GetByNum(item.AdditRtNum).AddLogItem(item);
}

void TObjRtList::Clear() {
    for (TObjRt& rt : Items)
        rt.Clear();
}
