// The worker thread end to end: the real serial-port code against the simulated ECU on a
// pseudo-terminal.
#include "LinkTestSupport.h"
#include "TextCodec.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
using Codes = std::vector<int>;

bool StartsWith(const Codes& all, const Codes& head) {
    return all.size() >= head.size() && std::equal(head.begin(), head.end(), all.begin());
}

bool EndsWith(const Codes& all, const Codes& tail) {
    return all.size() >= tail.size() && std::equal(tail.rbegin(), tail.rend(), all.rbegin());
}

// A stop that lands between two connection cycles ends the run without 62;
// the 63 from freeing the thread then closes the run on its own.
bool EndsAsStopped(const Codes& all) {
    return EndsWith(all, {62, 63}) || EndsWith(all, {StatusReconnect, 63});
}

// Results between the last data answer and the end.
Codes AfterData(const Codes& all) {
    const auto last = std::find(all.rbegin(), all.rend(), StatusNewData);
    return Codes(last.base(), all.end());
}
} // namespace

TEST(Worker, HealthyRunAndStop) {
    TSimulatedEcu ecu(QuickEcu());
    TWorkerRun run(ecu.Device());
    run.Start();
    ASSERT_TRUE(run.WaitFor(StatusNewData, 5, 5000)) << CodesText(run.Codes());
    run.StopAndFree();

    const Codes codes = run.Codes();
    EXPECT_TRUE(StartsWith(codes, {61, 31, 30, 32, 33, 11})) << CodesText(codes);
    EXPECT_EQ(AfterData(codes), (Codes{53, 52, 51, 62, 63})) << CodesText(codes);
    const TDiagnosticResult* data = run.Find(StatusNewData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Data.Length, 38u);
    EXPECT_EQ(data->Data.Content[0], 0x61);
    EXPECT_EQ(data->Data.Content[1], 0x01);
    EXPECT_EQ(data->Data.Content[38], 0x00);
    EXPECT_GE(ecu.Server.Stats().WakeUps, 1u);
}

TEST(Worker, MissingPortGivesUpAfterTheConfiguredCycles) {
    struct Case {
        int Attempts;
        Codes Expected;
    };
    const Case cases[] = {
        {3, {61, 131, 71, 131, 71, 131, 62}},
        {0, {61, 131, 62}}, // 0 counts as 1: one cycle, no reconnect
    };
    for (const Case& c : cases) {
        TWorkerRun run(QStringLiteral("/dev/orvalis-no-such-port"));
        run.Thread().ConfigAttempConnect = c.Attempts;
        run.Start();
        ASSERT_TRUE(run.WaitFor(StatusThreadFinished, 1, 5000)) << CodesText(run.Codes());
        EXPECT_EQ(run.Codes(), c.Expected) << CodesText(run.Codes());
        EXPECT_EQ(run.Find(StatusComOpenError)->ErrorStr,
                  QStringLiteral("Не удалось отрыть COM порт (устройство не найдено; подключён "
                                 "ли адаптер?)"));
        run.StopAndFree();
        EXPECT_EQ(run.Codes().back(), StatusThreadDestroyed);
    }
}

TEST(Worker, SilentEcuFailsStartCommunicationEachCycle) {
    struct Case {
        int32_t AttempQuery;
        uint64_t Requests; // over the two cycles
    };
    // 0 or less counts as one attempt: a request is always tried.
    const Case cases[] = {{2, 4}, {0, 2}, {-1, 2}};
    for (const Case& c : cases) {
        TEcuSimOptions o = QuickEcu();
        o.Behaviour.SilentAfter = 0;
        TSimulatedEcu ecu(o);
        TWorkerRun run(ecu.Device());
        run.Thread().ConfigAttempQuery = c.AttempQuery;
        run.Start();
        ASSERT_TRUE(run.WaitFor(StatusThreadFinished, 1, 5000)) << CodesText(run.Codes());
        EXPECT_EQ(run.Codes(), (Codes{61, 31, 30, 132, 51, 71, 31, 30, 132, 51, 62}))
            << c.AttempQuery << ": " << CodesText(run.Codes());
        EXPECT_EQ(run.Find(StatusConnectError)->ErrorStr,
                  QStringLiteral("Не удалось прочитать первые 3 байта заголовка (Таймаут чтения)"));
        EXPECT_EQ(ecu.Server.Stats().Requests, c.Requests) << c.AttempQuery;
    }
}

TEST(Worker, AdapterWithoutEchoNeverConnects) {
    TEcuSimOptions o = QuickEcu();
    o.NoEcho = true;
    TSimulatedEcu ecu(o);
    TWorkerRun run(ecu.Device());
    run.Thread().ConfigAttempConnect = 1;
    run.Start();
    ASSERT_TRUE(run.WaitFor(StatusThreadFinished, 1, 5000)) << CodesText(run.Codes());
    EXPECT_EQ(run.Codes(), (Codes{61, 31, 30, 132, 51, 62})) << CodesText(run.Codes());
    EXPECT_EQ(run.Find(StatusConnectError)->ErrorStr,
              QStringLiteral("Не удалось прочитать первые 3 байта заголовка (Таймаут чтения)"));
}

TEST(Worker, SessionSpeeds) {
    const QString switchText = QStringLiteral(
        "Не удалось переключится на нестандартную диагностическую скорость. Будет произведена "
        "попытка подключения на стандартной скорости.");
    struct Case {
        const char* Name;
        int32_t SpeedDiag;
        bool Refuse;
        Codes Head;
        int32_t EcuSpeed;
    };
    const Case cases[] = {
        {"faster speed refused", 38400, true, {61, 31, 30, 32, 133, 33, 11}, 10400},
        {"faster speed taken", 57600, false, {61, 31, 30, 32, 33, 11}, 57600},
        {"38400 taken", 38400, false, {61, 31, 30, 32, 33, 11}, 38400},
        {"speed without a code", 19200, false, {61, 31, 30, 32, 33, 11}, 10400},
    };
    for (const Case& c : cases) {
        TEcuSimOptions o = QuickEcu();
        o.Behaviour.RefuseSpeed = c.Refuse;
        TSimulatedEcu ecu(o);
        TWorkerRun run(ecu.Device());
        run.Thread().ConfigComSpeedDiag = c.SpeedDiag;
        run.Start();
        ASSERT_TRUE(run.WaitFor(StatusNewData, 3, 5000))
            << c.Name << ": " << CodesText(run.Codes());
        EXPECT_EQ(ecu.Server.Stats().EcuSpeed, c.EcuSpeed) << c.Name;
        run.StopAndFree();
        const Codes codes = run.Codes();
        EXPECT_TRUE(StartsWith(codes, c.Head)) << c.Name << ": " << CodesText(codes);
        // The closing requests go at the session's speed and are answered.
        EXPECT_EQ(AfterData(codes), (Codes{53, 52, 51, 62, 63}))
            << c.Name << ": " << CodesText(codes);
        const TDiagnosticResult* refused = run.Find(StatusSessionError);
        if (c.Refuse) {
            ASSERT_NE(refused, nullptr);
            EXPECT_EQ(refused->ErrorStr, switchText);
        } else {
            EXPECT_EQ(refused, nullptr) << c.Name;
        }
    }
}

// Each malformed live-data answer fails its exchange with its own text; with one attempt per
// request the cycle ends (111), closes, reconnects and reads data again.
TEST(Worker, MalformedAnswersEndInTheirErrorAndARetry) {
    using Bytes = std::vector<uint8_t>;
    auto withSum = [](Bytes b) {
        b.push_back(EcuChecksum(b.data(), b.size()));
        return b;
    };
    struct Case {
        const char* Name;
        std::function<Bytes(const Bytes&)> Mangle;
        const char* Error; // empty: the exchange succeeds
    };
    const std::vector<Case> cases = {
        {"bad format byte",
         [](Bytes f) {
             f[0] = 0xC1;
             return f;
         },
         "Первый байт не верен"},
        {"length 0",
         [&](const Bytes&) {
             return withSum({0x80, 0xF1, 0x10, 0x00});
         },
         "Не верная длинна сообщения (0)"},
        {"length 129",
         [&](const Bytes&) {
             Bytes b = {0x80, 0xF1, 0x10, 0x81, 0x61};
             b.resize(4 + 129, 0);
             return withSum(b);
         },
         "Не верная длинна сообщения (129)"},
        {"checksum",
         [](Bytes f) {
             f.back() ^= 0x01;
             return f;
         },
         ""},
        {"wrong service",
         [&](Bytes f) {
             f[4] = 0x62;
             f.pop_back();
             return withSum(f);
         },
         "Не верный байт типа сообщения"},
        {"negative answer",
         [&](const Bytes&) {
             return withSum({0x83, 0xF1, 0x10, 0x7F, 0x21, 0x12});
         },
         "Ошибка ЭБУ (21)"},
        {"truncated",
         [](Bytes f) {
             f.resize(f.size() - 6);
             return f;
         },
         "Не удалось прочитать остальное сообщение (Таймаут чтения)"},
        {"no checksum",
         [](Bytes f) {
             f.pop_back();
             return f;
         },
         "Не удалось прочитать контрольную сумму (Таймаут чтения)"},
        {"nothing", [](const Bytes&) { return Bytes{}; },
         "Не удалось прочитать первые 3 байта заголовка (Таймаут чтения)"},
        {"garbage before the frame",
         [](Bytes f) {
             f.insert(f.begin(), {0x13, 0x37});
             return f;
         },
         "Первый байт не верен"},
        {"bytes after the frame",
         [](Bytes f) {
             f.insert(f.end(), {0x83, 0x55, 0xAA});
             return f;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        auto mangled = std::make_shared<std::atomic<int>>(0);
        TEcuSimOptions o = QuickEcu();
        o.Mangle = [&c, mangled](const TEcuRequest& r, const Bytes& frame) {
            if (r.Service != 0x21 || mangled->fetch_add(1) != 0) return frame;
            return c.Mangle(frame);
        };
        TSimulatedEcu ecu(o);
        TWorkerRun run(ecu.Device());
        run.Thread().ConfigAttempQuery = 1;
        run.Start();
        ASSERT_TRUE(run.WaitFor(StatusNewData, 2, 5000))
            << c.Name << ": " << CodesText(run.Codes());
        run.StopAndFree();
        const TDiagnosticResult* failed = run.Find(StatusDataError);
        if (c.Error == nullptr) {
            EXPECT_EQ(failed, nullptr) << c.Name;
            continue;
        }
        ASSERT_NE(failed, nullptr) << c.Name << ": " << CodesText(run.Codes());
        QString expected = QString::fromUtf8(c.Error);
        if (expected.isEmpty()) // the checksum text carries both sums
            EXPECT_TRUE(
                failed->ErrorStr.startsWith(QStringLiteral("Не верная контрольная сумма (")))
                << c.Name;
        else
            EXPECT_EQ(failed->ErrorStr, expected) << c.Name;
        // The failed cycle closes and a new one reads data again.
        const size_t at = static_cast<size_t>(failed - run.Results.data());
        EXPECT_NE(run.Find(StatusReconnect, at), nullptr) << c.Name;
        EXPECT_NE(run.Find(StatusNewData, at), nullptr) << c.Name;
    }
}

TEST(Worker, NoisyLineReconnectsAndKeepsReading) {
    TEcuSimOptions o = QuickEcu();
    o.Drop = 0.005;
    o.Corrupt = 0.005;
    o.Seed = 7;
    TSimulatedEcu ecu(o);
    TWorkerRun run(ecu.Device());
    run.Thread().ConfigAttempQuery = 1;
    run.Thread().ConfigAttempConnect = 5;
    run.Start();
    const bool reconnected = PumpUntil(
        [&] {
            const TDiagnosticResult* r = run.Find(StatusReconnect);
            return r && run.Find(StatusNewData, static_cast<size_t>(r - run.Results.data()));
        },
        15000);
    EXPECT_TRUE(reconnected) << CodesText(run.Codes());
    EXPECT_EQ(run.Count(StatusThreadFinished), 0)
        << "a link that keeps delivering is never given up";
    QElapsedTimer stop;
    stop.start();
    run.StopAndFree();
    EXPECT_LT(stop.elapsed(), 2000);
    EXPECT_TRUE(EndsAsStopped(run.Codes())) << CodesText(run.Codes());
}

// "Стоп" takes at most the exchange under way plus one attempt each to close the session and
// the communication: here the ECU goes silent, so all three run into the read time-out.
TEST(Worker, StopFinishesWithinItsBoundWhenTheEcuFallsSilent) {
    TSimulatedEcu ecu(QuickEcu());
    TWorkerRun run(ecu.Device());
    run.Thread().ConfigAttempQuery = 3;
    run.Start();
    ASSERT_TRUE(run.WaitFor(StatusNewData, 2, 5000)) << CodesText(run.Codes());
    ecu.Server.SetFaults(1.0, 0);
    QElapsedTimer stop;
    stop.start();
    run.StopAndFree();
    const qint64 bound = 3 * (5 + 100 + 10);
    EXPECT_LT(stop.elapsed(), bound + 400) << "bound " << bound;
    const Codes codes = run.Codes();
    EXPECT_TRUE(EndsWith(codes, {100, 100, 51, 62, 63}) ||
                EndsWith(codes, {111, 100, 100, 51, 62, 63}))
        << CodesText(codes);
    const TDiagnosticResult* closing = run.Find(StatusError);
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(closing->ErrorStr,
              QStringLiteral("Ошибка закрытия диагностической сессии (Не удалось прочитать первые "
                             "3 байта заголовка (Таймаут чтения))"));
    EXPECT_EQ(
        run.Find(StatusError, static_cast<size_t>(closing - run.Results.data()) + 1)->ErrorStr,
        QStringLiteral("Ошибка отключения от ЭБУ (Не удалось прочитать первые 3 байта "
                       "заголовка (Таймаут чтения))"));
}

TEST(Worker, VanishingPortEndsInErrorsAndReconnectsAndStopStillWorks) {
    TSimulatedEcu ecu(QuickEcu());
    TWorkerRun run(ecu.Device());
    run.Thread().ConfigAttempConnect = 1000;
    run.Start();
    ASSERT_TRUE(run.WaitFor(StatusNewData, 2, 5000)) << CodesText(run.Codes());
    ecu.Server.Vanish();
    ASSERT_TRUE(run.WaitFor(StatusComOpenError, 2, 5000)) << CodesText(run.Codes());
    const TDiagnosticResult* lost = run.Find(StatusDataError);
    ASSERT_NE(lost, nullptr) << CodesText(run.Codes());
    EXPECT_TRUE(
        lost->ErrorStr ==
            QStringLiteral("Не удалось прочитать первые 3 байта заголовка (Ошибка чтения)") ||
        lost->ErrorStr.startsWith(QStringLiteral("Не удалось записать данные в COM порт")))
        << lost->ErrorStr.toStdString();
    const size_t at = static_cast<size_t>(lost - run.Results.data());
    EXPECT_NE(run.Find(StatusComClosed, at), nullptr);
    EXPECT_NE(run.Find(StatusReconnect, at), nullptr);
    EXPECT_TRUE(run.Find(StatusComOpenError, at)
                    ->ErrorStr.startsWith(QStringLiteral("Не удалось отрыть COM порт (")));

    QElapsedTimer stop;
    stop.start();
    run.StopAndFree();
    EXPECT_LT(stop.elapsed(), 1000);
    EXPECT_TRUE(EndsAsStopped(run.Codes())) << CodesText(run.Codes());
}

TEST(Worker, DebugModeAnswersWithoutAPort) {
    TWorkerRun run{QString()};
    run.Thread().DebugModeAnswer = true;
    run.Thread().DebugDataInterval = 10;
    run.Start();
    ASSERT_TRUE(run.WaitFor(StatusNewData, 3, 5000)) << CodesText(run.Codes());
    run.StopAndFree();
    const Codes codes = run.Codes();
    EXPECT_TRUE(StartsWith(codes, {61, 31, 30, 32, 33, 11})) << CodesText(codes);
    EXPECT_EQ(AfterData(codes), (Codes{53, 52, 62, 63})) << CodesText(codes);
    const TDiagnosticResult* data = run.Find(StatusNewData);
    EXPECT_EQ(data->Data.Length, 38u);
    EXPECT_EQ(data->Data.Content[2], 0x79);
    EXPECT_EQ(data->Data.Content[3], 0x92);
}

TEST(Worker, ComLogHoldsRequestsAndAnswers) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dubug.log"));
    TSimulatedEcu ecu(QuickEcu());
    TWorkerRun run(ecu.Device());
    run.Thread().DebugLogSave = true;
    run.Thread().DebugLogFile = path;
    run.Start();
    ASSERT_TRUE(run.WaitFor(StatusNewData, 1, 5000));
    run.StopAndFree();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = DecodeCp1251(f.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("Запрос: 81 10 F1 81 03 "));
    EXPECT_EQ(lines[1], QStringLiteral("Ответ: 83 F1 10 C1 6B 8F 3F "));
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[3], QStringLiteral("Запрос: 83 10 F1 10 81 0A 1F "));
    EXPECT_EQ(lines[4], QStringLiteral("Ответ: 82 F1 10 50 81 54 "));
    EXPECT_EQ(lines[6], QStringLiteral("Запрос: 82 10 F1 21 01 A5 "));
    // The live-data answer arrives with a separate length byte.
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("Ответ: 80 F1 10 26 61 01 ")))
        << lines[7].toStdString();
}

// Units that refuse a new session after data reads still restart after a "Стоп", because the
// closing sequence stops the session.
TEST(Worker, StrictSessionRestartsAfterAStop) {
    TEcuSimOptions o = QuickEcu();
    o.Behaviour.StrictSession = true;
    TSimulatedEcu ecu(o);
    for (int round = 0; round < 2; ++round) {
        TWorkerRun run(ecu.Device());
        run.Start();
        ASSERT_TRUE(run.WaitFor(StatusNewData, 2, 5000)) << round << ": " << CodesText(run.Codes());
        run.StopAndFree();
        EXPECT_EQ(run.Count(StatusSessionError), 0) << round;
    }
}

// A port that opens but refuses its settings is closed again before the open error.
TEST(Worker, PortThatCannotBeConfigured) {
    TSimulatedEcu ecu(QuickEcu());
    TWorkerRun run(ecu.Device());
    run.Thread().ConfigComSpeed = -5;
    run.Thread().ConfigAttempConnect = 1;
    run.Start();
    ASSERT_TRUE(run.WaitFor(StatusThreadFinished, 1, 5000)) << CodesText(run.Codes());
    EXPECT_EQ(run.Codes(), (Codes{61, 51, 131, 62})) << CodesText(run.Codes());
    EXPECT_EQ(run.Find(StatusComOpenError)->ErrorStr,
              QStringLiteral("Не удалось настроить отрытый COM порт"));
}

// Where the driver refuses the wake-up speed, a break holds the line low instead and the run
// goes on as usual.
TEST(Worker, WakeUpByBreakWhereTheSpeedIsRefused) {
    TSimulatedEcu ecu(QuickEcu());
    TWorkerRun run(ecu.Device());
    run.Thread().WakeUpSpeed = -160; // no driver takes it
    run.Start();
    ASSERT_TRUE(run.WaitFor(StatusNewData, 2, 5000)) << CodesText(run.Codes());
    run.StopAndFree();
    EXPECT_TRUE(StartsWith(run.Codes(), {61, 31, 30, 32, 33, 11})) << CodesText(run.Codes());
    EXPECT_EQ(ecu.Server.Stats().WakeUps, 0u); // no byte at a low speed reached the line
}
