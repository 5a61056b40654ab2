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

namespace {
// What the controller reported, counted; the block of a live-data answer is kept for the sample
// that is about to be handed on.
void CountResult(TSoakFigures& f, const TDiagnosticResult& r, bool Stopping,
                 std::optional<std::vector<uint8_t>>& Block) {
    switch (r.Status) {
    case StatusNewData: {
        ++f.DataBlocks;
        const uint32_t n = std::min<uint32_t>(r.Data.Length, 256);
        Block.emplace(r.Data.Content.begin(), r.Data.Content.begin() + n);
        break;
    }
    case StatusReconnect:
        ++f.Reconnects;
        break;
    case StatusThreadFinished:
        if (!Stopping) ++f.GaveUp;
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
}

// A sample handed to the window, checked against its block and the ECU's record of the line.
void CheckSample(TSoakFigures& f, const TObjLogItem& Item, const TSoakEcu& Ecu,
                 std::optional<std::vector<uint8_t>>& Block) {
    ++f.Samples;
    if (Item.AdditIsSave) ++f.Kept;
    if (!Block) {
        ++f.Mismatched;
        return;
    }
    TBufLogItem raw{};
    std::copy(Block->begin(), Block->end(), raw.begin());
    if (!SameDecode(Item, TObjLogItem(raw, 0))) ++f.Mismatched;
    if (!Ecu.Intended(*Block)) {
        if (Ecu.OnLine(*Block))
            ++f.NotMeant;
        else
            ++f.NeverOnLine;
    }
    Block.reset();
}

// The user of the soak: on every turn of the main thread's loop it watches for stalls and
// stops that hang, presses "Старт" and "Стоп" at random moments and switches the ECU's phases,
// until the time is up and the last stop has ended.
class TSoakDriver {
public:
    TSoakDriver(const TSoakOptions& Options, QTextStream& Log, TSoakFigures& F, TSoakEcu& Ecu,
                TObjDiagnostic& Diag, std::mt19937& Random)
        : Options(Options), Log(Log), f(F), Ecu(Ecu), Diag(Diag), Random(Random) {
        Clock.start();
        End = int64_t(Options.Seconds) * 1000;
        NextPress = Pick(500, 3000);
        NextPhase = Pick(5000, 20000);
    }

    bool Stopping = false; // a stop was pressed and has not ended yet

    // Until the run ends: 0, or 1 on a stop that hangs.
    int Run() {
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [this] { Tick(); });
        tick.start();
        const int code = Loop.exec();
        tick.stop();
        f.Seconds = Clock.elapsed() / 1000.0;
        return code;
    }

private:
    const TSoakOptions& Options;
    QTextStream& Log;
    TSoakFigures& f;
    TSoakEcu& Ecu;
    TObjDiagnostic& Diag;
    std::mt19937& Random;
    QElapsedTimer Clock;
    QEventLoop Loop;
    int64_t End = 0;
    int64_t NextPress = 0;
    int64_t NextPhase = 0;
    int64_t StopAt = 0;
    int64_t LastTurn = 0;
    bool Finishing = false;

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Random); }
    void Say(const QString& text) {
        if (Options.Verbose)
            Log << QString::number(Clock.elapsed() / 1000.0, 'f', 1) << " s: " << text << '\n';
        Log.flush();
    }

    void Tick() {
        const int64_t now = Clock.elapsed();
        f.LongestStallMs = std::max(f.LongestStallMs, now - LastTurn);
        if (now - LastTurn > kStallMs) ++f.Hangs;
        LastTurn = now;
        if (Stopping && !WatchStop(now)) return;
        if (Finishing) {
            if (!Stopping) Loop.exit(0);
            return;
        }
        if (now >= End) {
            Finishing = true;
            if (Diag.Busy() && !Stopping) Stop(now);
            return;
        }
        if (now >= NextPhase) ChangePhase(now);
        if (now >= NextPress) Press(now);
    }

    // False when the stop hangs: the run ends.
    bool WatchStop(int64_t now) {
        if (!Diag.Busy()) {
            const int64_t took = now - StopAt;
            f.LongestStopMs = std::max(f.LongestStopMs, took);
            if (took > f.StopBoundMs) {
                ++f.SlowStops;
                Say(QStringLiteral("slow stop: %1 ms in phase %2")
                        .arg(took)
                        .arg(QLatin1String(PhaseName(Ecu.Phase()))));
            }
            Stopping = false;
        } else if (now - StopAt > kHangMs) {
            ++f.Hangs;
            Say(QStringLiteral("a stop hangs"));
            Loop.exit(1);
            return false;
        }
        return true;
    }

    void Stop(int64_t now) {
        Diag.Stop();
        ++f.Stops;
        Stopping = true;
        StopAt = now;
    }

    void ChangePhase(int64_t now) {
        const TSoakPhase phase = PickPhase(Random);
        std::string error;
        if (!Ecu.Enter(phase, &error)) Say(QString::fromStdString(error));
        ++f.PhaseChanges;
        Say(QStringLiteral("phase %1").arg(QLatin1String(PhaseName(phase))));
        NextPhase = now + (phase == TSoakPhase::Vanished || phase == TSoakPhase::Silent
                               ? Pick(2000, 8000)
                               : Pick(5000, 20000));
    }

    void Press(int64_t now) {
        // The window offers "Стоп" while a worker runs and "Старт" once none lives.
        if (Diag.Busy() && !Stopping) {
            Stop(now);
            Say(QStringLiteral("Стоп"));
        } else if (!Diag.Busy()) {
            Diag.Start();
            ++f.Starts;
            Say(QStringLiteral("Старт"));
        }
        NextPress = now + Pick(300, 12000);
    }
};

// What the ECU counted, and the lines of the session log the run left.
void TakeTotals(TSoakFigures& f, const TSoakEcu& Ecu, TTunerState& State) {
    const TEcuSimStats totals = Ecu.Totals();
    f.Exchanges = totals.Requests;
    f.EcuAnswers = totals.Answers;
    f.Plugs = Ecu.Plugs();
    if (State.GetSessionLog()) {
        State.GetSessionLog()->Flush();
        const TObjFileLogImport reader(State.GetSessionLog()->FileName, true);
        f.SessionLogLines =
            static_cast<uint64_t>(reader.GetLogList().ItemCount()) + reader.GetCountErrorImported();
    }
}
} // namespace

TSoakFigures RunSoak(const TSoakOptions& Options, QTextStream& Log) {
    TSoakFigures f;
    std::mt19937 random(Options.Seed);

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
    TSoakDriver driver(Options, Log, f, ecu, diag, random);
    std::optional<std::vector<uint8_t>> block; // the block of the sample about to be handed on
    diag.OnResult = [&](const TDiagnosticResult& r) { CountResult(f, r, driver.Stopping, block); };
    view.OnSample = [&](const TObjLogItem& item) { CheckSample(f, item, ecu, block); };
    driver.Run();
    TakeTotals(f, ecu, state);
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
