#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

// The live-data block of one answer, from its service byte 0x61 on.
using TBufLogItem = std::array<uint8_t, 256>;

// One engine sample: decoded values, ECU flags, its operating point and the learning
// conditions. A plain value: copying copies every field. A new field needs its row in
// SampleFields() (USampleFields.cpp), where the points' packed store learns to keep it.
class TObjLogItem {
public:
    bool AdditIsSave = false;
    uint8_t AdditRtNum = 0;
    uint16_t AdditRtRpm = 0;
    uint8_t AdditRtDros = 0;
    // Met every condition but was not kept: its point is locked.
    bool AdditLocked = false;
    bool StudyEngine = false;
    bool StudyRpmDrosStan = false;
    bool StudyRpmDrosRadius = false;
    bool StudyO2Stan = false;
    bool StudyO2Start = false;
    bool StudyAlf = false;
    bool StudyTWAT = false;
    bool StudyAdsorber = false;
    bool StudyFuel = false;
    uint32_t CounterTime = 0;
    int16_t ItemTWAT = 0;
    int16_t ItemTAIR = 0;
    uint8_t ItemSpeed = 0;
    float ItemVoltage = 12.0f;
    uint8_t ItemDros = 0;
    float ItemYOZ = 0;
    uint16_t ItemRPM = 0;
    uint16_t ItemRPM_hh = 0;
    uint16_t ItemRPM_hh_want = 0;
    uint8_t ItemRHH = 0;
    uint8_t ItemRHH_want = 0;
    float ItemO2Voltage = 0;
    float ItemALF = 14.7f;
    float ItemKoef = 1.0f;
    float ItemTimeInject = 0;
    float ItemFlowAirMass = 0;
    float ItemFlowAirCycle = 0;
    float ItemFlowFuelHourly = 0;
    float ItemFlowFuelTrack = 0;
    bool FlagO2Start = false;
    bool FlagO2Heat = false;
    bool FlagEngine = false;
    bool FlagHH = false;
    bool FlagReachPower = false;
    bool FlagFuelBlock = false;
    bool FlagO2Zone = false;
    bool FlagDetonationZone = false;
    bool FlagAdsorber = false;
    bool FlagO2Save = false;
    bool FlagLastHH = false;
    bool FlagHHNonBlock = false;
    bool FlagLastDetonationZone = false;
    bool FlagLastAdsorber = false;
    bool FlagDetonation = false;
    bool FlagO2LastStatus = false;
    bool FlagO2Status = false;
    // The wideband oxygen sensor's reading that belongs to this sample (TSampleWbState); None
    // while no wideband is configured, and then the sample is judged as the documents say.
    uint8_t WbState = 0;
    float WbLambda = 0;
    // The reading is valid (a condition of its own while a wideband is configured).
    bool StudyWideband = false;
    // Judged with the wideband: the mixture it measured corrects the sample's coefficient.
    bool AdditWideband = false;

    TObjLogItem() = default;
    explicit TObjLogItem(int32_t QueryTime);
    TObjLogItem(const TBufLogItem& LogValue, int32_t QueryTime);

    // Field by field: tells whether a sample is still the one seen before.
    bool operator==(const TObjLogItem&) const = default;

private:
    void Decode(const TBufLogItem& b);
};

// What the wideband controller said at a sample's time.
enum class TSampleWbState : uint8_t {
    None = 0,  // no wideband configured
    Valid = 1, // a lambda reading
    NoData,    // nothing arrived near the sample's time, or the link is down
    Warming,   // the sensor's heater is not at its temperature yet
    Calibrating,
    Error, // the controller reports an error, or the stream is garbage
};

// The petrol stoichiometric ratio the ECU's own mixture values are stated in.
inline constexpr double kEcuStoichAfr = 14.7;

// The coefficient a kept sample teaches its point: the ECU's correction, and with a wideband
// the ratio of the measured lambda to the one the ECU aimed at, whose fuel it injected. An
// engine that runs leaner than aimed needs more fuel in that proportion.
float SampleKoef(const TObjLogItem& LogItem);

// The ordered samples of a reader or a view, held by value: the list owns them and Clear empties
// it. A deque grows in small blocks: no copying of every sample on growth. (A point keeps its
// samples packed instead, TSampleStore.)
class TObjLogList {
public:
    std::deque<TObjLogItem> Items;

    int ItemCount() const { return static_cast<int>(Items.size()); }
    int AddItem(const TObjLogItem& Item) {
        Items.push_back(Item);
        return ItemCount() - 1;
    }
    int AddItem(TObjLogItem&& Item) {
        Items.push_back(std::move(Item));
        return ItemCount() - 1;
    }
    void Clear() { Items.clear(); }
};
