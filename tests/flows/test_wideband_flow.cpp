#include "UWidebandEncode.h"
#include "UWidebandFlow.h"

#include "../wideband/FakeWidebandPort.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {
TWidebandReading Reading(int64_t time, double lambda) {
    TWidebandReading r;
    r.TimeMs = time;
    r.State = TWidebandState::Valid;
    r.Lambda = lambda;
    r.Afr = lambda * 14.7;
    return r;
}

TObjLogItem Sample(uint32_t hundredths) {
    TObjLogItem s;
    s.CounterTime = hundredths;
    return s;
}

bool WaitFor(const std::function<bool()>& done, int ms = 3000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

struct TView : IWidebandView {
    QString Panel;
    QStringList Lines;
    void ShowWidebandPanel(const QString& Text) override { Panel = Text; }
    void WidebandLogLine(const QString& Line) override { Lines << Line; }
};
} // namespace

// A sample waits for the readings of its own gas, the delay later, and takes their mean over
// the window around that moment; the order of samples never changes, and a silent controller
// holds nothing for long.
TEST(WidebandGate, EachSampleTakesTheReadingsItsGasMadeInOrder) {
    int64_t now = 1000;
    TWidebandGate gate([&now] { return now; });
    gate.SetDelay(150);
    const int64_t half = TWidebandGate::kWindowMs / 2;
    std::vector<TObjLogItem> ready;
    gate.Take(Sample(1), ready); // taken at 1000: its gas is read around 1150
    now = 1100;
    gate.Take(Sample(2), ready); // around 1250
    EXPECT_TRUE(ready.empty());
    // Lambda rising evenly: the mean of a window is the value at its middle.
    for (int64_t t = 1150 - half - 100; t <= 1150 + half + 50; t += 100)
        gate.AddReading(Reading(t, 0.9 + (t - 500) / 12000.0));
    now = 1200;
    gate.Take(Sample(3), ready);
    ASSERT_EQ(ready.size(), 1u); // only the first one's window has been read whole
    EXPECT_EQ(ready[0].CounterTime, 1u);
    EXPECT_EQ(ready[0].WbState, static_cast<uint8_t>(TSampleWbState::Valid));
    EXPECT_NEAR(ready[0].WbLambda, 0.9 + (1150 - 500) / 12000.0, 0.005);

    // The controller falls silent: the samples go on without a reading once the wait is over.
    now = 1200 + 150 + half + TWidebandGate::kWaitMs;
    ready.clear();
    gate.Take(Sample(4), ready);
    ASSERT_EQ(ready.size(), 2u);
    EXPECT_EQ(ready[0].CounterTime, 2u);
    EXPECT_EQ(ready[1].CounterTime, 3u);
    for (const TObjLogItem& s : ready)
        EXPECT_EQ(s.WbState, static_cast<uint8_t>(TSampleWbState::NoData));
    ready.clear();
    gate.Drain(ready);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].CounterTime, 4u);
    EXPECT_EQ(gate.Held(), 0u);
}

// The flow end to end on a fake controller: readings reach the panel as AFR and lambda, a
// pulled cable is told with its reason, and without a configured port nothing starts.
TEST(WidebandFlow, ShowsTheReadingsAndSaysWhatWentWrong) {
    TSettingsWideband settings;
    TView view;
    {
        TWidebandFlow idle(settings, view);
        EXPECT_EQ(idle.Start(), nullptr);
        EXPECT_TRUE(view.Panel.isEmpty());
    }
    settings.Port = QStringLiteral("/dev/fake-wideband");
    auto script = std::make_shared<TFakeWidebandPort::TScript>();
    TWidebandFlow flow(settings, view);
    flow.PortMaker = [script] { return std::make_unique<TFakeWidebandPort>(script); };
    ASSERT_NE(flow.Start(), nullptr);
    for (int k = 0; k < 20; ++k)
        script->Send(EncodeInnovatePacket(Reading(0, 0.95)));
    ASSERT_TRUE(WaitFor([&] { return view.Panel.contains(QStringLiteral("AFR 14.0")); }))
        << view.Panel.toStdString();
    EXPECT_TRUE(view.Panel.contains(QStringLiteral("λ 0.950")));
    EXPECT_GT(flow.Gate()->Readings().Size(), 0u);

    script->Pull(TPortOpenFailure::TKind::NotFound);
    ASSERT_TRUE(WaitFor([&] { return view.Lines.join(u'\n').contains(QStringLiteral("пропал")); }))
        << view.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(view.Panel.contains(QStringLiteral("пропал")));
    flow.Stop();
    EXPECT_FALSE(flow.Running());
}
