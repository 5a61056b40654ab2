#pragma once

#include "FakeMainWindow.h"
#include "MainFlowProbe.h"
#include "UMainFlow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The main flow over a fake window in a program folder of its own.
class MainFlowTest : public ::testing::Test {
protected:
    QTemporaryDir Home;
    TFakeMainWindow Window;
    std::unique_ptr<TMainFlow> Flow;

    void SetUp() override {
        qputenv("ORVALIS_HOME", QFile::encodeName(Home.path()));
        QDir(Home.path()).mkpath(QStringLiteral("sessions"));
        QDir(Home.path()).mkpath(QStringLiteral("logs"));
    }
    void TearDown() override {
        Flow.reset();
        qunsetenv("ORVALIS_HOME");
    }

    QString InHome(const QString& Name) const { return QDir(Home.path()).filePath(Name); }

    // Starts the flow on config.ini, written first when ConfigText is given.
    void Open(const QString& ConfigText = QString()) {
        const QString path = InHome(QStringLiteral("config.ini"));
        if (!ConfigText.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(ConfigText.toUtf8());
        }
        Flow = std::make_unique<TMainFlow>(std::make_unique<TObjSettings>(path, true), Window);
        Flow->Startup();
        Inside(*Flow).Sessions.WaitForOpen(); // the session the start-up reads goes in
    }

    // One live sample at RPM index / throttle node given by raw block bytes.
    void Feed(uint8_t Rpm40, uint8_t Dros, bool Engine = true) {
        TDiagnosticResult r;
        r.Status = StatusNewData;
        r.Data.Content[0] = 0x61;
        r.Data.Content[12] = Dros;
        r.Data.Content[13] = Rpm40;
        if (!Engine) r.Data.Content[4] = 0x01; // the engine-stopped flag
        Inside(*Flow).Diagnostic.ReadMessage(r);
    }

    // A general log of 30 live samples in two points, learned under stationarity only: the
    // first four of each are refused. Its path.
    QString RecordGeneralLog() {
        Inside(*Flow).State.GetSettings().Control =
            TSettingsControl{false, true, false, false, false, false, false, false, false};
        Flow->StartGeneralLogMenu();
        const QString path = Inside(*Flow).State.GetGeneralLog()->FileName;
        for (int k = 0; k < 30; ++k)
            Feed(static_cast<uint8_t>(k < 10 ? 50 : 75), 30);
        Flow->StopGeneralLogMenu();
        return path;
    }

    uint32_t Hits() const {
        uint32_t n = 0;
        for (const TObjRt& rt : Inside(*Flow).State.GetRtList().Items)
            n += rt.GetHitCount();
        return n;
    }
};

// Runs the event loop until Done says so or 10 s pass; whether it did.
inline bool PumpUntil(const std::function<bool()>& Done) {
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return Done();
}

// Runs the event loop for Ms milliseconds.
inline void Pump(int Ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
