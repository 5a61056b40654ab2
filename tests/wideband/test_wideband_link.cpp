// The wideband link on a fake port: it opens at the protocol's speed, hands readings over,
// tells each change of condition once, and comes back after the port vanished or was busy.
#include "UWidebandEncode.h"
#include "WidebandLinkRun.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <random>

namespace {
using K = TWidebandEvent::TKind;
using F = TPortOpenFailure::TKind;

TWidebandReading Reading(TWidebandState State, double Lambda = 1, int Code = 0) {
    TWidebandReading r;
    r.State = State;
    r.Lambda = Lambda;
    r.ErrorCode = Code;
    r.WarmupPercent = 30;
    return r;
}

} // namespace

TEST(WidebandLink, OpensAtTheProtocolsSpeedAndHandsReadingsOver) {
    struct Case {
        TWidebandProtocol Protocol;
        int32_t Speed;
    };
    for (const Case c :
         {Case{TWidebandProtocol::Innovate, 19200}, Case{TWidebandProtocol::Text, 9600}}) {
        TLinkRun run(c.Protocol);
        run.Link.Stoichiometric = 14.6;
        run.Link.start();
        for (const double lambda : {0.85, 1.0, 1.15}) {
            const TWidebandReading r = Reading(TWidebandState::Valid, lambda);
            if (c.Protocol == TWidebandProtocol::Innovate) {
                run.Script->Send(EncodeInnovatePacket(r));
            } else {
                TWidebandReading afr = r;
                afr.Afr = lambda * 14.6;
                const QByteArray line = EncodeWidebandTextLine(afr);
                run.Script->Send(std::vector<uint8_t>(line.begin(), line.end()));
            }
        }
        ASSERT_TRUE(run.WaitReadings(3));
        run.Stop();
        EXPECT_EQ(run.Script->Speeds, std::vector<int32_t>{c.Speed});
        ASSERT_EQ(run.Readings.size(), 3u);
        EXPECT_NEAR(run.Readings[2].Lambda, 1.15, 0.001);
        EXPECT_NEAR(run.Readings[2].Afr, 1.15 * 14.6, 0.01);
        EXPECT_GE(run.Readings[2].TimeMs, run.Readings[0].TimeMs);
        EXPECT_EQ(run.Kinds(), (std::vector<K>{K::Opened, K::Receiving}));
    }
}

TEST(WidebandLink, TellsTheControllersStatesOnceEach) {
    TLinkRun run;
    run.Link.start();
    std::vector<std::vector<uint8_t>> stream;
    for (int i = 0; i < 3; ++i)
        run.Script->Send(EncodeInnovatePacket(Reading(TWidebandState::Warming)));
    run.Script->Send(EncodeInnovatePacket(Reading(TWidebandState::HeaterCal)));
    for (int i = 0; i < 3; ++i)
        run.Script->Send(EncodeInnovatePacket(Reading(TWidebandState::Valid)));
    for (int i = 0; i < 2; ++i)
        run.Script->Send(EncodeInnovatePacket(Reading(TWidebandState::Error, 0, 8)));
    run.Script->Send(EncodeInnovatePacket(Reading(TWidebandState::Error, 0, 9)));
    run.Script->Send(EncodeInnovatePacket(Reading(TWidebandState::NeedsCalibration)));
    run.Script->Send(EncodeInnovatePacket(Reading(TWidebandState::Valid)));
    ASSERT_TRUE(run.WaitReadings(12));
    run.Stop();
    EXPECT_EQ(run.Kinds(), (std::vector<K>{K::Opened, K::Warming, K::Receiving, K::ControllerError,
                                           K::ControllerError, K::Calibration, K::Receiving}));
    EXPECT_EQ(run.Events[3].ErrorCode, 8);
    EXPECT_EQ(run.Events[4].ErrorCode, 9);
    EXPECT_NEAR(run.Events[1].WarmupPercent, 30, 0.1);
}

TEST(WidebandLink, NoDataAndGarbage) {
    TLinkRun run;
    run.Link.NoDataMs = 300;
    run.Link.start();
    ASSERT_TRUE(run.WaitFor(K::NoData));
    // Bytes at a wrong speed: no sync, told once however long it lasts, never as no data.
    std::mt19937 g(5);
    for (int i = 0; i < 20; ++i) {
        std::vector<uint8_t> junk(64);
        for (uint8_t& b : junk)
            b = static_cast<uint8_t>(g());
        run.Script->Send(junk);
    }
    ASSERT_TRUE(run.WaitFor(K::NoSync));
    QThread::msleep(400);
    EXPECT_EQ(run.Last(K::NoSync).Reason, QStringLiteral("no sync: wrong baud rate or protocol?"));
    EXPECT_GE(run.Last(K::NoSync).BadBytes, 48u);
    run.Script->Send(EncodeInnovatePacket(Reading(TWidebandState::Valid)));
    ASSERT_TRUE(run.WaitFor(K::Receiving));
    run.Stop();
    EXPECT_EQ(run.Count(K::NoSync), 1u);
    EXPECT_EQ(run.Kinds().back(), K::Receiving);
}

TEST(WidebandLink, BusyPortAndVanishedDeviceComeBack) {
    TLinkRun run;
    run.Script->Fail(true, F::Busy);
    run.Link.start();
    ASSERT_TRUE(run.WaitFor(K::OpenFailed));
    QThread::msleep(200); // several attempts, one report
    EXPECT_EQ(run.Count(K::OpenFailed), 1u);
    EXPECT_GE(run.Script->Opens, 3);
    EXPECT_EQ(run.Last(K::OpenFailed).Failure.Kind, F::Busy);
    run.Script->Fail(false);
    ASSERT_TRUE(run.WaitFor(K::Opened));
    run.Script->Send(EncodeInnovatePacket(Reading(TWidebandState::Valid, 0.9)));
    ASSERT_TRUE(run.WaitReadings(1));

    // Pulled out: the reopen fails for want of the device, and it is told as vanished.
    run.Script->Pull(F::NotFound);
    ASSERT_TRUE(run.WaitFor(K::Vanished));
    QThread::msleep(200);
    EXPECT_EQ(run.Count(K::Vanished), 1u);
    EXPECT_EQ(run.Last(K::Vanished).Failure.Kind, F::NotFound);
    // Plugged back in: opened again, readings again.
    run.Script->Fail(false);
    ASSERT_TRUE(run.WaitFor(K::Opened, 2));
    run.Script->Send(EncodeInnovatePacket(Reading(TWidebandState::Valid, 1.1)));
    ASSERT_TRUE(run.WaitReadings(2));
    run.Stop();
    EXPECT_NEAR(run.Readings.back().Lambda, 1.1, 0.001);
    EXPECT_EQ(run.Kinds(), (std::vector<K>{K::OpenFailed, K::Opened, K::Receiving, K::Vanished,
                                           K::Opened, K::Receiving}));
}

TEST(WidebandLink, ALineErrorReopensQuietly) {
    TLinkRun run;
    run.Link.start();
    run.Script->Send(EncodeInnovatePacket(Reading(TWidebandState::Valid, 0.9)));
    ASSERT_TRUE(run.WaitReadings(1));
    {
        std::lock_guard<std::mutex> g(run.Script->Lock);
        run.Script->Vanish = true; // a poll fails, but the device is still there
    }
    run.Script->Send(EncodeInnovatePacket(Reading(TWidebandState::Valid, 1.0)));
    ASSERT_TRUE(run.WaitReadings(2));
    run.Stop();
    EXPECT_EQ(run.Count(K::Vanished), 0u);
    EXPECT_EQ(run.Script->Opens, 2);
}
