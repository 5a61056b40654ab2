// The two stream parsers: readings in every state, bytes cut anywhere, garbage, the other
// protocol and a wrong line speed.
#include "UWidebandEncode.h"
#include "UWidebandInnovate.h"
#include "UWidebandText.h"

#include <gtest/gtest.h>

#include <random>

namespace {
using S = TWidebandState;

TWidebandReading Make(S State, double Lambda = 0, int Code = 0, double Percent = 0) {
    TWidebandReading r;
    r.State = State;
    r.Lambda = Lambda;
    r.Afr = Lambda * 14.7;
    r.ErrorCode = Code;
    r.Countdown = Code;
    r.WarmupPercent = Percent;
    r.O2Percent = Percent;
    return r;
}

std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& Parts) {
    std::vector<uint8_t> all;
    for (const auto& p : Parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<uint8_t> Bytes(const QByteArray& a) {
    return std::vector<uint8_t>(a.begin(), a.end());
}

std::vector<uint8_t> Random(size_t n, uint32_t seed) {
    std::mt19937 g(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(g());
    return out;
}

// Feeds the stream in pieces of Piece bytes (0: at once).
std::vector<TWidebandReading> FeedAll(IWidebandParser& p, const std::vector<uint8_t>& bytes,
                                      size_t Piece = 0) {
    std::vector<TWidebandReading> out;
    const size_t step = Piece == 0 ? std::max<size_t>(bytes.size(), 1) : Piece;
    for (size_t at = 0; at < bytes.size(); at += step)
        p.Feed(bytes.data() + at, std::min(step, bytes.size() - at), static_cast<int64_t>(at), out);
    return out;
}

void ExpectSame(const TWidebandReading& want, const TWidebandReading& got, double stoich) {
    ASSERT_EQ(WidebandStateName(want.State), WidebandStateName(got.State));
    switch (want.State) {
    case S::Valid:
        EXPECT_NEAR(got.Lambda, want.Lambda, 0.0006);
        EXPECT_NEAR(got.Afr, got.Lambda * stoich, 1e-9);
        break;
    case S::Warming:
        EXPECT_NEAR(got.WarmupPercent, want.WarmupPercent, 0.06);
        break;
    case S::O2Percent:
        EXPECT_NEAR(got.O2Percent, want.O2Percent, 0.06);
        break;
    case S::HeaterCal:
        EXPECT_EQ(got.Countdown, want.Countdown);
        break;
    case S::Error:
        EXPECT_EQ(got.ErrorCode, want.ErrorCode);
        break;
    default:
        break;
    }
}

// Every state the lambda channel carries, at the ends of its ranges.
const std::vector<TWidebandReading> kInnovateStates = {
    Make(S::Valid, 0.5),
    Make(S::Valid, 1.0),
    Make(S::Valid, 0.871),
    Make(S::Valid, 8.691),
    Make(S::O2Percent, 0, 0, 20.9),
    Make(S::FreeAirCal),
    Make(S::NeedsCalibration),
    Make(S::Warming, 0, 0, 0),
    Make(S::Warming, 0, 0, 87.5),
    Make(S::HeaterCal, 0, 1234),
    Make(S::Error, 0, 8),
    Make(S::Error, 0, 8191),
};
} // namespace

TEST(WidebandInnovate, EveryStateInPiecesOfAnySize) {
    for (const double stoich : {14.7, 14.6}) {
        for (const int aux : {0, 5}) {
            std::vector<std::vector<uint8_t>> packets;
            for (const TWidebandReading& r : kInnovateStates)
                packets.push_back(EncodeInnovatePacket(r, 147, aux));
            const std::vector<uint8_t> stream = Join(packets);
            for (const size_t piece : {0, 1, 2, 3, 5, 7, 13}) {
                SCOPED_TRACE(testing::Message()
                             << "stoich " << stoich << " aux " << aux << " piece " << piece);
                TInnovateParser p(stoich);
                const auto got = FeedAll(p, stream, piece);
                ASSERT_EQ(got.size(), kInnovateStates.size());
                for (size_t i = 0; i < got.size(); ++i)
                    ExpectSame(kInnovateStates[i], got[i], stoich);
                EXPECT_EQ(p.Stats().BadBytes, 0u);
                EXPECT_EQ(p.Fault(), TWidebandStreamFault::None);
                // Each reading is stamped when its last byte came.
                if (piece == 1) {
                    size_t end = 0;
                    for (size_t i = 0; i < got.size(); ++i) {
                        end += packets[i].size();
                        EXPECT_EQ(got[i].TimeMs, static_cast<int64_t>(end - 1));
                    }
                }
            }
        }
    }
}

TEST(WidebandInnovate, PacketsWithoutAReadingAreNoFault) {
    // A query's answer (no data bit), auxiliary channels alone, a reserved status and a second
    // lambda channel: no reading from the first three, the first sensor's from the last.
    const std::vector<uint16_t> lambdaOne = InnovateLambdaWords(0, 500);
    const std::vector<uint16_t> lambdaTwo = InnovateLambdaWords(0, 300);
    std::vector<uint16_t> two = lambdaOne;
    two.insert(two.end(), lambdaTwo.begin(), lambdaTwo.end());
    const std::vector<uint8_t> stream =
        Join({EncodeInnovateWords({0x004C, 0x0043}, false), EncodeInnovateWords({0x0123, 0x0001}),
              EncodeInnovateWords(InnovateLambdaWords(7, 10)), EncodeInnovateWords(two)});
    TInnovateParser p(14.7);
    const auto got = FeedAll(p, stream, 3);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0].Lambda, 1.0, 1e-9);
    EXPECT_EQ(p.Stats().Frames, 4u);
    EXPECT_EQ(p.Stats().BadBytes, 0u);
}

TEST(WidebandInnovate, FindsEveryPacketAfterGarbage) {
    // Garbage of every kind before each packet: random bytes, bytes that look like a header's
    // first byte, a header that claims a long packet, a packet cut short, a packet whose channel
    // breaks the format.
    const std::vector<uint8_t> header = EncodeInnovateWords(std::vector<uint16_t>(200, 0x0101));
    const std::vector<std::vector<uint8_t>> garbage = {
        Random(37, 1),
        {0xA2, 0xA3, 0xFF, 0xB2},
        {header.begin(), header.begin() + 40},
        {0xB2, 0x82, 0x42, 0x00},
        EncodeInnovateWords({0x4200 | 0x2000, 0x0000}), // bit 13 set in a lambda word
        Random(300, 2),
    };
    for (const size_t piece : {0, 1, 4, 64}) {
        std::vector<std::vector<uint8_t>> parts;
        std::vector<TWidebandReading> sent;
        for (size_t i = 0; i < 30; ++i) {
            parts.push_back(garbage[i % garbage.size()]);
            sent.push_back(Make(S::Valid, 0.8 + 0.01 * static_cast<double>(i)));
            parts.push_back(EncodeInnovatePacket(sent.back()));
        }
        TInnovateParser p(14.7);
        const auto got = FeedAll(p, Join(parts), piece);
        ASSERT_EQ(got.size(), sent.size()) << "piece " << piece;
        for (size_t i = 0; i < got.size(); ++i)
            ExpectSame(sent[i], got[i], 14.7);
        EXPECT_GT(p.Stats().BadBytes, 0u);
        EXPECT_GE(p.Stats().BadFrames, 5u); // the broken lambda word, once a round
        EXPECT_EQ(p.Fault(), TWidebandStreamFault::None);
    }
}

TEST(WidebandParsers, WrongProtocolOrSpeedIsNoSyncWithBoundedMemory) {
    std::vector<std::vector<uint8_t>> innovate;
    for (int i = 0; i < 200; ++i)
        innovate.push_back(EncodeInnovatePacket(Make(S::Valid, 1.0)));
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += EncodeWidebandTextLine(Make(S::Valid, 0.95));
    // A stream at the wrong speed reads as random bytes; endless low bytes after a header that
    // claims the longest packet, and a line without an end, test the memory bound.
    std::vector<uint8_t> endless = EncodeInnovateWords({});
    endless[0] |= 1;
    endless[1] |= 0x7F;
    endless.resize(1 << 20, 0x31);
    struct Case {
        const char* Name;
        TWidebandProtocol Protocol;
        std::vector<uint8_t> Stream;
    };
    const Case cases[] = {
        {"text to innovate", TWidebandProtocol::Innovate, Bytes(text)},
        {"innovate to text", TWidebandProtocol::Text, Join(innovate)},
        {"random to innovate", TWidebandProtocol::Innovate, Random(1 << 20, 3)},
        {"random to text", TWidebandProtocol::Text, Random(1 << 20, 4)},
        {"endless packet", TWidebandProtocol::Innovate, endless},
        {"endless line", TWidebandProtocol::Text, std::vector<uint8_t>(1 << 20, '1')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto p = MakeWidebandParser(c.Protocol, 14.7);
        std::vector<TWidebandReading> got;
        size_t most = 0;
        for (size_t at = 0; at < c.Stream.size(); at += 4096) {
            p->Feed(c.Stream.data() + at, std::min<size_t>(4096, c.Stream.size() - at), 0, got);
            const size_t held = c.Protocol == TWidebandProtocol::Innovate
                                    ? static_cast<TInnovateParser&>(*p).PendingBytes()
                                    : static_cast<TWidebandTextParser&>(*p).PendingBytes();
            most = std::max(most, held);
        }
        EXPECT_LE(got.size(), c.Stream.size() / 100000) << "readings out of garbage";
        EXPECT_LE(most, TInnovateParser::kMaxPacket);
        EXPECT_EQ(p->Fault(), TWidebandStreamFault::NoSync);
        EXPECT_EQ(WidebandFaultReason(p->Fault()),
                  QStringLiteral("no sync: wrong baud rate or protocol?"));
        EXPECT_GT(p->Stats().BadBytes, c.Stream.size() / 2);
        // The right bytes bring it back.
        const std::vector<uint8_t> good =
            c.Protocol == TWidebandProtocol::Innovate
                ? Join({EncodeInnovatePacket(Make(S::Valid, 1.1)),
                        EncodeInnovatePacket(Make(S::Valid, 1.1))})
                : Bytes("\r\n" + EncodeWidebandTextLine(Make(S::Valid, 1.1)));
        got.clear();
        p->Feed(good.data(), good.size(), 0, got);
        ASSERT_FALSE(got.empty());
        EXPECT_NEAR(got.back().Lambda, 1.1, 0.001);
        EXPECT_EQ(p->Fault(), TWidebandStreamFault::None);
    }
}

TEST(WidebandText, LinesOfTheControllers) {
    struct Case {
        const char* Line;
        S State;
        double Lambda; // Valid: lambda; Warming: percent; Error: code
    };
    const Case cases[] = {
        {"14.70", S::Valid, 1.0},
        {"AFR 14.7", S::Valid, 1.0},
        {"afr=12,86", S::Valid, 12.86 / 14.7},
        {"13.2 AFR", S::Valid, 13.2 / 14.7},
        {"L=1.002", S::Valid, 1.002},
        {"lambda: 0.98", S::Valid, 0.98},
        {"Lambda 0.871", S::Valid, 0.871},
        {"\xCE\xBB 1.05", S::Valid, 1.05},
        {"0.98", S::Valid, 0.98},
        {"  1.000\t", S::Valid, 1.0},
        {"9.0", S::Valid, 9.0 / 14.7},
        {"20.0", S::Valid, 20.0 / 14.7},
        {"WARMUP 40%", S::Warming, 40},
        {"Heating", S::Warming, 0},
        {"ERR 3", S::Error, 3},
        {"Sensor error", S::Error, 0},
        {"11111111111ERR", S::Error, 0}, // a code out of any range is none
        {"WARMUP 250%", S::Warming, 100},
        // A number no engine's mixture has, or a reading of something else.
        {"99.9", S::NoData, 0},
        {"L=0.2", S::NoData, 0},
        {"AFR -14.7", S::NoData, 0},
        {"0", S::NoData, 0},
        {"RPM 3000", S::NoData, 0},
        {"volts 0.45", S::NoData, 0},
        {"hello", S::NoData, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        TWidebandReading r;
        const bool read = ParseWidebandLine(QByteArray(c.Line), 14.7, r);
        ASSERT_EQ(read, c.State != S::NoData);
        if (!read) continue;
        ASSERT_EQ(WidebandStateName(r.State), WidebandStateName(c.State));
        if (c.State == S::Valid) {
            EXPECT_NEAR(r.Lambda, c.Lambda, 1e-9);
            EXPECT_NEAR(r.Afr, c.Lambda * 14.7, 1e-9);
        }
        if (c.State == S::Warming) {
            EXPECT_DOUBLE_EQ(r.WarmupPercent, c.Lambda);
        }
        if (c.State == S::Error) {
            EXPECT_EQ(r.ErrorCode, static_cast<int>(c.Lambda));
        }
    }
    // The fuel's ratio turns an AFR into lambda, and lambda into the AFR shown.
    TWidebandReading e85;
    ASSERT_TRUE(ParseWidebandLine("AFR 9.8", 9.8, e85));
    EXPECT_NEAR(e85.Lambda, 1.0, 1e-9);
}

TEST(WidebandText, LineEndsPiecesAndGarbage) {
    const QByteArray stream = QByteArray("AFR 14.70\r\n") + "L=0.950\n" + "13.5\r" + "\r\n\n" +
                              "noise \x01\x02 14.7\r\n" + QByteArray(200, 'x') + "\n" +
                              "lambda: 1.100\r\n" + "99.9\n" + "ERR 4\r\n" + "14.0";
    const std::vector<double> want = {1.0, 0.95, 13.5 / 14.7, 1.1};
    for (const size_t piece : {0, 1, 2, 5, 11}) {
        SCOPED_TRACE(piece);
        TWidebandTextParser p(14.7);
        const auto got = FeedAll(p, Bytes(stream), piece);
        ASSERT_EQ(got.size(), 5u); // the last line has no end yet
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i].Lambda, want[i], 1e-9);
        EXPECT_EQ(got[4].State, S::Error);
        EXPECT_EQ(got[4].ErrorCode, 4);
        EXPECT_EQ(p.Stats().BadFrames, 3u); // the control bytes, the long line, 99.9
        EXPECT_EQ(p.Fault(), TWidebandStreamFault::None);
        std::vector<TWidebandReading> last;
        p.Feed(reinterpret_cast<const uint8_t*>("\n"), 1, 0, last);
        ASSERT_EQ(last.size(), 1u);
        EXPECT_NEAR(last[0].Afr, 14.0, 1e-9);
    }
}
