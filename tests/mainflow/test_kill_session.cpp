// A tuner killed with SIGKILL on a live drive: the next start continues the session it was in,
// with every sample that reached that session's log. Once for a tuner on its program folder,
// once for the demo (the real program, offscreen) on the demo's folder.
#include "FakeMainWindow.h"
#include "MainFlowProbe.h"
#include "UMainFlow.h"
#include "UObjFileLogImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace {
int SamplesIn(const QString& Base) {
    if (!QFileInfo::exists(Base + QStringLiteral(".log.sess"))) return 0;
    return TObjFileLogImport(Base + QStringLiteral(".log.sess"), true).GetLogList().ItemCount();
}

bool WaitFor(const std::function<bool()>& Done, int Ms) {
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < Ms)
        QThread::msleep(100);
    return Done();
}

// The config.ini of a program folder names a session that holds at least Least samples.
QString CurrentSession(const QString& Folder) {
    const QString config = TObjSettings::DefaultFilePath();
    Q_UNUSED(Folder);
    if (!QFileInfo::exists(config)) return QString();
    return TObjSettings(config, true).Session.LastName;
}

// The next start on the same folder: the session it continues and the samples its points hold.
std::pair<QString, uint32_t> NextStart() {
    TFakeMainWindow window;
    window.Answers = {true}; // "Обнаруженна прошлая сессия ...": continue it
    std::unique_ptr<TMainFlow> flow =
        TMainFlowMaker::FromProgramFolder(QRect(0, 0, 784, 582)).Make(window);
    flow->Startup();
    TMainFlowProbe in = Inside(*flow);
    in.Sessions.WaitForOpen();
    uint32_t hits = 0;
    for (const TObjRt& rt : in.State.GetRtList().Items)
        hits += rt.GetHitCount();
    return {in.State.GetSettings().Session.LastName, hits};
}

void Kill(QProcess& Process) {
    Process.kill(); // SIGKILL
    Process.waitForFinished(10000);
}

// Runs the helper with Args until its session log holds Least samples and then for Ms more,
// kills it, and checks that the next start continues that session with what its log holds.
void KillAndContinue(const QStringList& Args, int Least, int Ms) {
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("sessions"));
    QDir(home.path()).mkpath(QStringLiteral("logs"));
    qputenv("ORVALIS_HOME", QFile::encodeName(home.path()));
    QProcess tuner;
    tuner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tuner.start(QStringLiteral(ORVALIS_KILL_HELPER), Args);
    ASSERT_TRUE(tuner.waitForStarted(10000));
    ASSERT_TRUE(tuner.waitForReadyRead(20000));
    const QString base = QString::fromLocal8Bit(tuner.readLine()).trimmed().section(u' ', 1);
    ASSERT_FALSE(base.isEmpty());
    const bool drove = WaitFor([&] { return SamplesIn(base) >= Least; }, 30000);
    if (drove) QThread::msleep(static_cast<unsigned long>(Ms));
    Kill(tuner);
    ASSERT_TRUE(drove);
    const int inLog = SamplesIn(base);

    const auto [session, hits] = NextStart();
    EXPECT_EQ(session, base);
    EXPECT_EQ(hits, static_cast<uint32_t>(inLog));
    qunsetenv("ORVALIS_HOME");
}
} // namespace

TEST(KilledTuner, TheNextStartContinuesItsSession) {
    KillAndContinue({}, 200, 0);
}

// Killed while it undoes and redoes a clearing of the whole learning, each followed by a save:
// both session files stay whole, the next start continues the session.
TEST(KilledTuner, TheNextStartContinuesItsSessionAfterAKillInAnUndo) {
    for (int ms : {300, 700, 1100})
        KillAndContinue({QStringLiteral("--undo")}, 1, ms);
}

#ifdef ORVALIS_TUNER
TEST(KilledTuner, TheDemoContinuesItsSessionToo) {
    QTemporaryDir data;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("ORVALIS_HOME"));
    const QString folder = QDir(data.path()).filePath(QStringLiteral("orvalis-demo"));
    qputenv("ORVALIS_HOME", QFile::encodeName(folder));

    QProcess demo;
    demo.setProcessEnvironment(env);
    demo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    demo.start(QStringLiteral(ORVALIS_TUNER), {QStringLiteral("--demo")});
    ASSERT_TRUE(demo.waitForStarted(10000));
    QString base;
    // The demo's road keeps its first samples within a minute or so.
    const bool kept = WaitFor(
        [&] {
            base = CurrentSession(folder);
            return !base.isEmpty() && SamplesIn(base) >= 5;
        },
        150000);
    Kill(demo);
    ASSERT_TRUE(kept) << "the demo's config.ini names no session with kept samples";
    const int inLog = SamplesIn(base);

    const auto [session, hits] = NextStart();
    EXPECT_EQ(session, base);
    EXPECT_EQ(hits, static_cast<uint32_t>(inLog));
    qunsetenv("ORVALIS_HOME");
}
#endif
