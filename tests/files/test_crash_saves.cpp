// Saves killed at random moments: a helper process saves a large session (or appends to the
// session log) again and again and is killed with SIGKILL mid-way, many times. After every kill
// the session must load and hold what the last completed save held (or what the save under way
// would have). A short run here; ORVALIS_CRASH_ROUNDS sets a long one, ORVALIS_CRASH_SAMPLES
// the session's size, ORVALIS_CRASH_SEED the random moments.
#include "UObjFileLogImport.h"
#include "UObjSessions.h"
#include "USilentSessionView.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <random>

namespace {
int EnvInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// What a killed helper said: the samples of its last completed save or flush, and of the one
// under way when it was killed (-1 when none).
struct TKilledRun {
    int64_t Done = -1;
    int64_t Started = -1;
    QStringList Output;
};

// Starts the helper, waits for the Starts-th "start", then for Delay ms, and kills it.
TKilledRun RunAndKill(const QStringList& args, int starts, int delayMs) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(ORVALIS_CRASH_HELPER), args);
    EXPECT_TRUE(p.waitForStarted(10000));
    TKilledRun run;
    QByteArray pending;
    auto take = [&] {
        pending += p.readAllStandardOutput();
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1)) {
            const QString line = QString::fromLatin1(pending.left(nl));
            run.Output << line;
            const int64_t n = line.section(u' ', 1).toLongLong();
            if (line.startsWith(QLatin1String("start"))) {
                run.Started = n;
                --starts;
            } else if (line.startsWith(QLatin1String("done"))) {
                run.Done = n;
                run.Started = -1;
            }
        }
    };
    QElapsedTimer limit;
    limit.start();
    while (starts > 0 && p.state() == QProcess::Running && limit.elapsed() < 60000) {
        p.waitForReadyRead(100);
        take();
    }
    QThread::usleep(static_cast<unsigned long>(delayMs) * 1000);
    p.kill(); // SIGKILL
    p.waitForFinished(10000);
    take();
    return run;
}

class CrashTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::mt19937 Random;
    int Rounds = EnvInt("ORVALIS_CRASH_ROUNDS", 4);

    void SetUp() override {
        const auto seed = static_cast<uint32_t>(
            EnvInt("ORVALIS_CRASH_SEED",
                   static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count() &
                                    0xFFFFFF)));
        Random.seed(seed);
        RecordProperty("seed", static_cast<int>(seed));
        std::printf("crash test seed %u, %d rounds\n", seed, Rounds);
    }
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Random); }
};
} // namespace

TEST_F(CrashTest, SessionSaveKilledAtRandomMomentsKeepsTheLastCompletedSave) {
    const int samples = EnvInt("ORVALIS_CRASH_SAMPLES", 200000);
    const QString base = Dir.filePath(QStringLiteral("s"));
    const QString step = QStringLiteral("2000");
    // The session as a first save leaves it, and how long one save takes.
    QElapsedTimer first;
    first.start();
    QProcess init;
    init.start(QStringLiteral(ORVALIS_CRASH_HELPER),
               {QStringLiteral("save"), base, QString::number(samples), step, QStringLiteral("1")});
    ASSERT_TRUE(init.waitForFinished(120000));
    ASSERT_EQ(init.exitCode(), 0);
    const int saveMs = std::max(20, static_cast<int>(first.elapsed()) / 2);
    int64_t held = samples;

    int inFlight = 0;
    int leftovers = 0;
    for (int round = 0; round < Rounds; ++round) {
        // Each run starts from a session of another size than the one on disk, so the count
        // tells which save the files hold.
        int64_t initial = samples + Pick(1, 50000);
        if (initial == held) ++initial;
        const TKilledRun run =
            RunAndKill({QStringLiteral("save"), base, QString::number(initial), step}, Pick(1, 3),
                       Pick(0, saveMs * 3 / 2));
        TTunerState state(std::make_unique<TObjSettings>(QString(), false));
        TSilentSessionView view;
        TObjSessions sessions(state, view);
        const TSessionLoad load = sessions.LoadSession(base);
        ASSERT_TRUE(load.Loaded) << "round " << round << ": " << load.Error.toStdString();
        int64_t loaded = 0;
        for (const TObjRt& rt : state.GetRtList().Items)
            loaded += rt.GetHitCount();
        const int64_t atLeast = run.Done >= 0 ? run.Done : held;
        EXPECT_TRUE(loaded == atLeast || loaded == run.Started)
            << "round " << round << ": loaded " << loaded << ", last completed " << atLeast
            << ", under way " << run.Started << "\n"
            << run.Output.join(u'\n').toStdString();
        EXPECT_EQ(sessions.LoadRejectedLines, 0u) << "round " << round;
        if (run.Started >= 0) ++inFlight;
        held = loaded;
        // Nothing half-written is left beside the session once the folder is cleaned up (a
        // kill between naming a new file and renaming it over leaves that file).
        QStringList files = QDir(Dir.path()).entryList(QDir::Files);
        if (files.size() > 2) ++leftovers;
        state.GetSettings().Pathes.SessionDir = Dir.path();
        state.GetSettings().Pathes.LogDir = Dir.path();
        sessions.CleanupFolders();
        files = QDir(Dir.path()).entryList(QDir::Files);
        EXPECT_EQ(files, (QStringList{"s.ini.sess", "s.log.sess"})) << "round " << round;
        if (HasFailure()) break;
    }
    std::printf("%d kills, %d of them during a save, %d left a temporary file\n", Rounds, inFlight,
                leftovers);
}

TEST_F(CrashTest, LiveAppendKilledAtRandomMomentsCutsAtMostTheLastLine) {
    const QString log = Dir.filePath(QStringLiteral("live.log.sess"));
    const QString step = QStringLiteral("20000");
    // A log that holds lines already, as after a first flush; how long a flush takes.
    int flushMs = 0;
    auto start = [&] {
        QFile::remove(log);
        QProcess init;
        init.start(QStringLiteral(ORVALIS_CRASH_HELPER), {QStringLiteral("append"), log, step});
        EXPECT_TRUE(init.waitForStarted());
        QElapsedTimer first;
        first.start();
        while (!init.readAllStandardOutput().contains("done") && first.elapsed() < 30000)
            init.waitForReadyRead(50);
        flushMs = std::max(10, static_cast<int>(first.elapsed()));
        init.kill();
        init.waitForFinished();
    };
    start();
    TObjFileLogImport before(log, true);
    ASSERT_TRUE(before.IsParsed);
    int64_t good = before.GetLogList().ItemCount();
    uint32_t rejected = before.GetCountErrorImported();
    int cuts = 0;
    for (int round = 0; round < Rounds; ++round) {
        const TKilledRun run =
            RunAndKill({QStringLiteral("append"), log, step}, Pick(1, 3), Pick(0, flushMs * 3 / 2));
        const TObjFileLogImport after(log, true);
        ASSERT_TRUE(after.IsParsed) << after.GetError().toStdString();
        const int64_t now = after.GetLogList().ItemCount();
        const int64_t done = std::max<int64_t>(run.Done, 0);
        const int64_t most = run.Started >= 0 ? run.Started : done;
        EXPECT_GE(now, good + done) << "round " << round;
        EXPECT_LE(now, good + most) << "round " << round;
        // One line at most is cut, and only the last one; an earlier cut line stays one line.
        const uint32_t newlyRejected = after.GetCountErrorImported() - rejected;
        EXPECT_LE(newlyRejected, 1u) << "round " << round;
        if (newlyRejected == 1) {
            EXPECT_TRUE(after.LastLineCut) << "round " << round;
            ++cuts;
        }
        good = now;
        rejected = after.GetCountErrorImported();
        if (HasFailure()) break;
        // A long run starts a new log now and then, so each round reads a log of modest size.
        if (good > 400000) {
            start();
            const TObjFileLogImport fresh(log, true);
            ASSERT_TRUE(fresh.IsParsed);
            good = fresh.GetLogList().ItemCount();
            rejected = fresh.GetCountErrorImported();
        }
    }
    std::printf("%d kills, %d cut a line\n", Rounds, cuts);
}
