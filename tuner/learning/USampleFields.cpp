/*
 * Describes a sample's memory to the store: each row gives a field's kind and byte offset and, for
 * some floats, the decimals and block formula that may turn the value into a small integer. KindOf
 * takes the kind from the member's declared type and FIELD pairs it with the offset, so the two
 * come from one name. The store reads the rows through SampleFields by position, and column j of a
 * chunk belongs to row j.
 */
#include "USampleFields.h"

#include <type_traits>

namespace {
using K = TSampleFieldKind;

static_assert(std::is_standard_layout_v<TObjLogItem>, "the table reads members by offset");
// A tripwire: the item grew, so it has a field the table below lacks. Give it its row, then
// the new size here.
static_assert(sizeof(TObjLogItem) == 108, "a new field of TObjLogItem needs its row below");

// Types must match exactly: an enum or an int32_t member falls to the last branch and stops the
// build, even where its size would suit another kind.
template <typename T> constexpr K KindOf() {
    if constexpr (std::is_same_v<T, bool>)
        return K::Bool;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return K::U8;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return K::U16;
    else if constexpr (std::is_same_v<T, int16_t>)
        return K::I16;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return K::U32;
    else {
        static_assert(std::is_same_v<T, float>, "a field of a kind the store cannot keep");
        return K::Single;
    }
}

// Expands to the first two initializers of a row, so Decimals and Block can follow it.
#define FIELD(name) KindOf<decltype(TObjLogItem::name)>(), offsetof(TObjLogItem, name)

// A byte or a word of the block and its formula, as TObjLogItem::Decode works it out.
constexpr TBlockFormula Byte(int32_t Pre, long double Mul, long double Div, long double Post = 0) {
    // With Byte(0, 0.05L, 1, 5.2L), raw 160 gives 160 * 0.05 / 1 + 5.2 = 13.2.
    return {true, false, 0xFF, Pre, Mul, Div, Post};
}
constexpr TBlockFormula Word(long double Div) {
    return {true, false, 0xFFFF, 0, 1, Div, 0};
}

// kSampleFieldCount must grow with the rows: surplus rows do not compile, but a row too few is
// filled with zeros and reads as a Bool at offset 0. ItemYOZ spells out its formula because its
// byte is signed: raw -15 gives -7.5.
const std::array<TSampleField, kSampleFieldCount> kFields = {{
    {FIELD(AdditIsSave)},
    {FIELD(AdditRtNum)},
    {FIELD(AdditRtRpm)},
    {FIELD(AdditRtDros)},
    {FIELD(AdditLocked)},
    {FIELD(StudyEngine)},
    {FIELD(StudyRpmDrosStan)},
    {FIELD(StudyRpmDrosRadius)},
    {FIELD(StudyO2Stan)},
    {FIELD(StudyO2Start)},
    {FIELD(StudyAlf)},
    {FIELD(StudyTWAT)},
    {FIELD(StudyAdsorber)},
    {FIELD(StudyFuel)},
    {FIELD(CounterTime)},
    {FIELD(ItemTWAT)},
    {FIELD(ItemTAIR)},
    {FIELD(ItemSpeed)},
    {FIELD(ItemVoltage), 1, Byte(0, 0.05L, 1, 5.2L)},
    {FIELD(ItemDros)},
    {FIELD(ItemYOZ), 1, {true, true, 0xFF, 0, 1, 2, 0}},
    {FIELD(ItemRPM)},
    {FIELD(ItemRPM_hh)},
    {FIELD(ItemRPM_hh_want)},
    {FIELD(ItemRHH)},
    {FIELD(ItemRHH_want)},
    {FIELD(ItemO2Voltage), 3, Byte(0, 1.25L, 256)},
    {FIELD(ItemALF), 1, Byte(128, 14.7L, 256)},
    {FIELD(ItemKoef), 3, Byte(128, 1, 256)},
    {FIELD(ItemTimeInject), 3, Word(125)},
    {FIELD(ItemFlowAirMass), 1, Word(10)},
    {FIELD(ItemFlowAirCycle), 1, Word(6)},
    {FIELD(ItemFlowFuelHourly), 1, Word(50)},
    {FIELD(ItemFlowFuelTrack), 1, Word(128)},
    {FIELD(FlagO2Start)},
    {FIELD(FlagO2Heat)},
    {FIELD(FlagEngine)},
    {FIELD(FlagHH)},
    {FIELD(FlagReachPower)},
    {FIELD(FlagFuelBlock)},
    {FIELD(FlagO2Zone)},
    {FIELD(FlagDetonationZone)},
    {FIELD(FlagAdsorber)},
    {FIELD(FlagO2Save)},
    {FIELD(FlagLastHH)},
    {FIELD(FlagHHNonBlock)},
    {FIELD(FlagLastDetonationZone)},
    {FIELD(FlagLastAdsorber)},
    {FIELD(FlagDetonation)},
    {FIELD(FlagO2LastStatus)},
    {FIELD(FlagO2Status)},
    {FIELD(WbState)},
    {FIELD(WbLambda), 3},
    {FIELD(StudyWideband)},
    {FIELD(AdditWideband)},
}};
#undef FIELD
} // namespace

const std::array<TSampleField, kSampleFieldCount>& SampleFields() {
    return kFields;
}
