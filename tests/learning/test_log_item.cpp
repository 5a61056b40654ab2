#include "UFuncHex.h"
#include "UObjLogItem.h"

#include <gtest/gtest.h>

namespace {
TBufLogItem Block(const char* hex) {
    TBufLogItem b{};
    const THexToArray bytes = HexToArray(QString::fromLatin1(hex));
    std::copy(bytes.begin(), bytes.end(), b.begin());
    return b;
}
const char* kCanned = "61 01 79 92 12 c3 00 00 00 00 81 80 00 15 55 21 21 8c 14 00 99 54 80 87 "
                      "d3 01 6c 00 52 02 2d 00 ff ff 2b c8 51 01";
} // namespace

TEST(LogItemDecode, CannedDebugAnswer) {
    const TObjLogItem s(Block(kCanned), -1);
    EXPECT_EQ(s.CounterTime, 0xFFFFFFFFu);
    EXPECT_TRUE(s.FlagEngine && s.FlagHH && s.FlagO2Zone);
    EXPECT_FALSE(s.FlagReachPower || s.FlagFuelBlock || s.FlagDetonationZone || s.FlagAdsorber ||
                 s.FlagO2Save);
    EXPECT_TRUE(s.FlagLastHH && s.FlagO2LastStatus && s.FlagO2Status);
    EXPECT_FALSE(s.FlagHHNonBlock || s.FlagLastDetonationZone || s.FlagLastAdsorber ||
                 s.FlagDetonation);
    EXPECT_TRUE(s.FlagO2Start && s.FlagO2Heat);
    EXPECT_EQ(s.ItemTWAT, 89);
    EXPECT_FLOAT_EQ(s.ItemALF, 14.7f);
    EXPECT_EQ(s.ItemDros, 0);
    EXPECT_EQ(s.ItemRPM_hh, 850);
    EXPECT_EQ(s.ItemRPM, 850); // the idle measurement, not 21 * 40 = 840
    EXPECT_EQ(s.ItemRHH_want, 33);
    EXPECT_EQ(s.ItemRHH, 33);
    EXPECT_FLOAT_EQ(s.ItemKoef, 1.046875f);
    EXPECT_FLOAT_EQ(s.ItemYOZ, 10.0f);
    EXPECT_EQ(s.ItemSpeed, 0);
    EXPECT_FLOAT_EQ(s.ItemVoltage, 12.85f);
    EXPECT_EQ(s.ItemRPM_hh_want, 840);
    EXPECT_FLOAT_EQ(s.ItemO2Voltage, 0.625f);
    EXPECT_FLOAT_EQ(s.ItemTimeInject, 3.736f);
    EXPECT_FLOAT_EQ(s.ItemFlowAirMass, 10.8f);
    EXPECT_FLOAT_EQ(s.ItemFlowAirCycle, 99.0f);
    EXPECT_FLOAT_EQ(s.ItemFlowFuelHourly, 0.9f);
    EXPECT_FLOAT_EQ(s.ItemFlowFuelTrack, 511.9921875f);
    EXPECT_EQ(s.ItemTAIR, 41);
    EXPECT_FALSE(s.AdditIsSave);
    EXPECT_EQ(s.AdditRtNum, 0);
}

TEST(LogItemDecode, ZeroBlockAndDefaults) {
    const TObjLogItem z(TBufLogItem{}, 0);
    EXPECT_TRUE(z.FlagEngine); // the ECU's bit is inverted
    EXPECT_EQ(z.ItemTWAT, -40);
    EXPECT_EQ(z.ItemTAIR, -40);
    EXPECT_FLOAT_EQ(z.ItemALF, 7.35f);
    EXPECT_FLOAT_EQ(z.ItemKoef, 0.5f);
    EXPECT_FLOAT_EQ(z.ItemVoltage, 5.2f);
    EXPECT_EQ(z.ItemRPM, 0);
    EXPECT_FALSE(z.FlagO2Status || z.FlagO2Start || z.FlagHH);

    const TObjLogItem fresh(123);
    EXPECT_EQ(fresh.CounterTime, 123u);
    EXPECT_FLOAT_EQ(fresh.ItemVoltage, 12.0f);
    EXPECT_FLOAT_EQ(fresh.ItemALF, 14.7f);
    EXPECT_FLOAT_EQ(fresh.ItemKoef, 1.0f);
    EXPECT_EQ(fresh.ItemRPM, 0);
}

TEST(LogItemDecode, IdleSubstitutionBoundsAndSignedAngle) {
    const struct {
        uint8_t rpm, rpmHh;
        uint16_t expected;
    } cases[] = {{50, 40, 2000}, {50, 41, 410}, {50, 250, 2500}, {50, 251, 2000}, {255, 0, 10200}};
    for (const auto& c : cases) {
        TBufLogItem b{};
        b[13] = c.rpm;
        b[14] = c.rpmHh;
        EXPECT_EQ(TObjLogItem(b, 0).ItemRPM, c.expected) << int(c.rpmHh);
    }
    TBufLogItem b{};
    b[18] = 0xEC;
    EXPECT_FLOAT_EQ(TObjLogItem(b, 0).ItemYOZ, -10.0f);
}

TEST(LogList, AddAndClear) {
    TObjLogList list;
    list.Clear();
    EXPECT_EQ(list.AddItem(TObjLogItem(1)), 0);
    EXPECT_EQ(list.AddItem(TObjLogItem(2)), 1);
    EXPECT_EQ(list.ItemCount(), 2);
    list.Clear();
    EXPECT_EQ(list.ItemCount(), 0);
}
