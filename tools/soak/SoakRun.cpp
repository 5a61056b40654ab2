#include "SoakRun.h"

#include "SoakEcu.h"
#include "SoakView.h"
#include "UObjDiagnostic.h"
#include "UObjFileLogImport.h"
#include "UTunerState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>
#include <random>

namespace {
// A stop that has not ended by now never will.
constexpr int64_t kHangMs = 30000;
// The main thread's loop turns every few milliseconds; this long without a turn is a hang.
constexpr int64_t kStallMs = 2000;

// The bound of a stop: the exchange under way and one attempt each to close the session and
// the communication, each at most the pause before a request, the write and the read time-out
// (paced bytes and polling on top), and a little for the threads to meet.
int64_t StopBound(const TSettingsComPort& c) {
    const int64_t exchange = c.TimeOutsQuery + c.TimeOutsWrite + c.TimeOutsRead + 100;
    return 3 * exchange + 500;
}

TSoakPhase PickPhase(std::mt19937& random) {
    // Weighted: a clean or noisy line most of the time, the harder faults now and then.
    static const TSoakPhase kPhases[] = {
        TSoakPhase::Clean,    TSoakPhase::Clean,    TSoakPhase::Clean,  TSoakPhase::Noisy,
        TSoakPhase::Noisy,    TSoakPhase::Noisy,    TSoakPhase::Delays, TSoakPhase::Delays,
        TSoakPhase::Negative, TSoakPhase::Negative, TSoakPhase::Silent, TSoakPhase::Vanished};
    return kPhases[std::uniform_int_distribution<size_t>(0, std::size(kPhases) - 1)(random)];
}

bool SameDecode(const TObjLogItem& a, const TObjLogItem& b) {
    return a.ItemRPM == b.ItemRPM && a.ItemDros == b.ItemDros && a.ItemTWAT == b.ItemTWAT &&
           a.ItemKoef == b.ItemKoef && a.ItemALF == b.ItemALF &&
           a.ItemFlowAirCycle == b.ItemFlowAirCycle && a.ItemTimeInject == b.ItemTimeInject &&
           a.FlagEngine == b.FlagEngine && a.FlagO2Status == b.FlagO2Status &&
           a.FlagFuelBlock == b.FlagFuelBlock;
}
} // namespace

TSoakFigures RunSoak(const TSoakOptions& Options, QTextStream& Log) {
    TSoakFigures f;
    std::mt19937 random(Options.Seed);
    auto pick = [&random](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };

    QTemporaryDir home;
    qputenv("ORVALIS_HOME", home.path().toLocal8Bit());
    TSoakEcu ecu(home.filePath(QStringLiteral("ecu")), random());
    std::string error;
    if (!ecu.Enter(TSoakPhase::Clean, &error)) {
        Log << "soak: cannot serve a pseudo-terminal: " << QString::fromStdString(error) << '\n';
        ++f.Hangs;
        return f;
    }

    TTunerState state(std::make_unique<TObjSettings>(QString(), false));
    state.GetSettings().ComPort.Device = home.filePath(QStringLiteral("ecu"));
    const QString session = home.filePath(QStringLiteral("soak"));
    state.GetSettings().Session.LastName = session;
    state.SetSessionLog(std::make_unique<TObjFileLog>(session + QStringLiteral(".log.sess"), true));
    f.StopBoundMs = StopBound(state.GetSettings().ComPort);

    TSoakView view;
    TObjDiagnostic diag(state, view);
    std::optional<std::vector<uint8_t>> block; // the block of the sample about to be handed on
    bool stopping = false;
    diag.OnResult = [&](const TDiagnosticResult& r) {
        switch (r.Status) {
        case StatusNewData: {
            ++f.DataBlocks;
            const uint32_t n = std::min<uint32_t>(r.Data.Length, 256);
            block.emplace(r.Data.Content.begin(), r.Data.Content.begin() + n);
            break;
        }
        case StatusReconnect:
            ++f.Reconnects;
            break;
        case StatusThreadFinished:
            if (!stopping) ++f.GaveUp;
            break;
        case StatusError:
        case StatusDataError:
        case StatusComOpenError:
        case StatusConnectError:
        case StatusSessionError:
            ++f.LinkErrors;
            break;
        default:
            break;
        }
    };
    view.OnSample = [&](const TObjLogItem& item) {
        ++f.Samples;
        if (item.AdditIsSave) ++f.Kept;
        if (!block) {
            ++f.Mismatched;
            return;
        }
        TBufLogItem raw{};
        std::copy(block->begin(), block->end(), raw.begin());
        if (!SameDecode(item, TObjLogItem(raw, 0))) ++f.Mismatched;
        if (!ecu.Intended(*block)) {
            if (ecu.OnLine(*block))
                ++f.NotMeant;
            else
                ++f.NeverOnLine;
        }
        block.reset();
    };

    QElapsedTimer clock;
    clock.start();
    const int64_t end = int64_t(Options.Seconds) * 1000;
    int64_t nextPress = pick(500, 3000);
    int64_t nextPhase = pick(5000, 20000);
    int64_t stopAt = 0;
    int64_t lastTurn = 0;
    bool finishing = false;
    auto say = [&](const QString& text) {
        if (Options.Verbose)
            Log << QString::number(clock.elapsed() / 1000.0, 'f', 1) << " s: " << text << '\n';
        Log.flush();
    };

    QEventLoop loop;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const int64_t now = clock.elapsed();
        f.LongestStallMs = std::max(f.LongestStallMs, now - lastTurn);
        if (now - lastTurn > kStallMs) ++f.Hangs;
        lastTurn = now;

        if (stopping) {
            if (!diag.Busy()) {
                const int64_t took = now - stopAt;
                f.LongestStopMs = std::max(f.LongestStopMs, took);
                if (took > f.StopBoundMs) {
                    ++f.SlowStops;
                    say(QStringLiteral("slow stop: %1 ms in phase %2")
                            .arg(took)
                            .arg(QLatin1String(PhaseName(ecu.Phase()))));
                }
                stopping = false;
            } else if (now - stopAt > kHangMs) {
                ++f.Hangs;
                say(QStringLiteral("a stop hangs"));
                loop.exit(1);
                return;
            }
        }
        if (finishing) {
            if (!stopping) loop.exit(0);
            return;
        }
        if (now >= end) {
            finishing = true;
            if (diag.Busy() && !stopping) {
                diag.Stop();
                ++f.Stops;
                stopping = true;
                stopAt = now;
            }
            return;
        }
        if (now >= nextPhase) {
            const TSoakPhase phase = PickPhase(random);
            if (!ecu.Enter(phase, &error)) say(QString::fromStdString(error));
            ++f.PhaseChanges;
            say(QStringLiteral("phase %1").arg(QLatin1String(PhaseName(phase))));
            nextPhase = now + (phase == TSoakPhase::Vanished || phase == TSoakPhase::Silent
                                   ? pick(2000, 8000)
                                   : pick(5000, 20000));
        }
        if (now >= nextPress) {
            // The window offers "Стоп" while a worker runs and "Старт" once none lives.
            if (diag.Busy() && !stopping) {
                diag.Stop();
                ++f.Stops;
                stopping = true;
                stopAt = now;
                say(QStringLiteral("Стоп"));
            } else if (!diag.Busy()) {
                diag.Start();
                ++f.Starts;
                say(QStringLiteral("Старт"));
            }
            nextPress = now + pick(300, 12000);
        }
    });
    tick.start();
    loop.exec();
    tick.stop();
    f.Seconds = clock.elapsed() / 1000.0;

    const TEcuSimStats totals = ecu.Totals();
    f.Exchanges = totals.Requests;
    f.EcuAnswers = totals.Answers;
    f.Plugs = ecu.Plugs();
    if (state.GetSessionLog()) {
        state.GetSessionLog()->Flush();
        const TObjFileLogImport reader(state.GetSessionLog()->FileName, true);
        f.SessionLogLines =
            static_cast<uint64_t>(reader.GetLogList().ItemCount()) + reader.GetCountErrorImported();
    }
    return f;
}

void PrintFigures(const TSoakFigures& f, QTextStream& Out, bool Json) {
    const std::pair<const char*, double> rows[] = {
        {"seconds", f.Seconds},
        {"starts", double(f.Starts)},
        {"stops", double(f.Stops)},
        {"exchanges", double(f.Exchanges)},
        {"ecu_answers", double(f.EcuAnswers)},
        {"data_blocks", double(f.DataBlocks)},
        {"link_errors", double(f.LinkErrors)},
        {"reconnects", double(f.Reconnects)},
        {"gave_up", double(f.GaveUp)},
        {"devices_plugged", double(f.Plugs)},
        {"phase_changes", double(f.PhaseChanges)},
        {"stop_bound_ms", double(f.StopBoundMs)},
        {"slow_stops", double(f.SlowStops)},
        {"longest_stop_ms", double(f.LongestStopMs)},
        {"longest_stall_ms", double(f.LongestStallMs)},
        {"hangs", double(f.Hangs)},
        {"samples", double(f.Samples)},
        {"kept", double(f.Kept)},
        {"session_log_lines", double(f.SessionLogLines)},
        {"samples_not_meant_but_on_line", double(f.NotMeant)},
        {"samples_never_on_line", double(f.NeverOnLine)},
        {"samples_mismatched", double(f.Mismatched)},
    };
    if (Json) {
        QJsonObject o;
        for (const auto& [name, value] : rows)
            o.insert(QLatin1String(name), value);
        o.insert(QStringLiteral("valid"), f.Valid());
        Out << QJsonDocument(o).toJson(QJsonDocument::Indented);
    } else {
        for (const auto& [name, value] : rows)
            Out << QLatin1String(name) << ": " << value << '\n';
        Out << "result: " << (f.Valid() ? "valid" : "INVALID") << '\n';
    }
    Out.flush();
}
