/*
 * Turns the raw bytes of one live-data answer into values and flags, and works out the coefficient
 * a sample teaches. The constructor taking a block stores the time, then Decode fills in the
 * measurements; the learning conditions and wideband fields keep their defaults. SampleKoef reads
 * those wideband fields together with the decoded mixture and correction.
 */
#include "UObjLogItem.h"

TObjLogItem::TObjLogItem(int32_t QueryTime) : CounterTime(static_cast<uint32_t>(QueryTime)) {}

TObjLogItem::TObjLogItem(const TBufLogItem& LogValue, int32_t QueryTime) : TObjLogItem(QueryTime) {
    Decode(LogValue);
}

void TObjLogItem::Decode(const TBufLogItem& b) {
    auto bit = [](uint8_t v, int n) { return ((v >> n) & 1) != 0; };
    // Words arrive low byte first: 0xF4, 0x01 is 500, which line for injection time turns into
    // 4.0.
    auto word = [&b](int pos) { return static_cast<unsigned>(b[pos] | (b[pos + 1] << 8)); };

    FlagEngine = !bit(b[4], 0); // the ECU sets bit 0 while the engine stands
    FlagHH = bit(b[4], 1);
    FlagReachPower = bit(b[4], 2);
    FlagFuelBlock = bit(b[4], 3);
    FlagO2Zone = bit(b[4], 4);
    FlagDetonationZone = bit(b[4], 5);
    FlagAdsorber = bit(b[4], 6);
    FlagO2Save = bit(b[4], 7);

    FlagLastHH = bit(b[5], 1);
    FlagHHNonBlock = bit(b[5], 2);
    FlagLastDetonationZone = bit(b[5], 3);
    FlagLastAdsorber = bit(b[5], 4);
    FlagDetonation = bit(b[5], 5);
    FlagO2LastStatus = bit(b[5], 6);
    FlagO2Status = bit(b[5], 7);

    // The offset of 40 allows readings below zero, down to -40, hence the signed field.
    ItemTWAT = static_cast<int16_t>(b[10] - 40);
    // The byte 128 is 14.7, and the range runs from 7.35 to about 22.
    ItemALF = static_cast<float>((b[11] + 128) * 14.7L / 256);
    ItemDros = b[12];
    ItemRPM = static_cast<uint16_t>(b[13] * 40);
    ItemRPM_hh = static_cast<uint16_t>(b[14] * 10);
    ItemRHH_want = b[15];
    ItemRHH = b[16];
    ItemKoef = static_cast<float>((b[17] + 128) / 256.0L);
    // The byte is signed and counts halves: 0xF6 is -10, so -5.0. Without the int8_t cast it would
    // read as 123.
    ItemYOZ = static_cast<float>(static_cast<int8_t>(b[18]) / 2.0L);
    ItemSpeed = b[19];
    ItemVoltage = static_cast<float>(b[20] * 0.05L + 5.2L);
    ItemRPM_hh_want = static_cast<uint16_t>(b[21] * 10);
    ItemO2Voltage = static_cast<float>(b[22] / 256.0L * 1.25L);
    FlagO2Start = bit(b[23], 0);
    FlagO2Heat = bit(b[23], 1);
    ItemTimeInject = static_cast<float>(word(24) / 125.0L);
    ItemFlowAirMass = static_cast<float>(word(26) / 10.0L);
    ItemFlowAirCycle = static_cast<float>(word(28) / 6.0L);
    ItemFlowFuelHourly = static_cast<float>(word(30) / 50.0L);
    ItemFlowFuelTrack = static_cast<float>(word(32) / 128.0L);
    ItemTAIR = static_cast<int16_t>(b[36] - 40);

    // At idle-range speeds the finer idle measurement replaces the coarse engine speed.
    if (ItemRPM_hh > 400 && ItemRPM_hh < 2510) ItemRPM = ItemRPM_hh;
}

float SampleKoef(const TObjLogItem& LogItem) {
    if (!LogItem.AdditWideband) return LogItem.ItemKoef;
    const double aimed = static_cast<double>(LogItem.ItemALF) / kEcuStoichAfr;
    // A judged sample has a valid reading and a mixture the ECU can aim at; guard the ratio
    // anyway, since a replayed log may say anything.
    if (!(aimed > 0) || !(LogItem.WbLambda > 0)) return LogItem.ItemKoef;
    // With a coefficient of 1.0, an aimed lambda of 0.9 and a measured 0.99, the result is 1.1.
    return static_cast<float>(LogItem.ItemKoef * (LogItem.WbLambda / aimed));
}
