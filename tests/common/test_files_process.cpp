#include "RegionalFormat.h"
#include "TestSupport.h"
#include "UFuncOther.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
void Touch(const QString& path, const QDateTime& modified) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.flush(); // a later flush would stamp the time again
    f.setFileTime(modified, QFileDevice::FileModificationTime);
}
} // namespace

TEST(ListFiles, ExtensionIsExactAndCaseSensitive) {
    QTemporaryDir dir;
    const QString d = IncludeTrailing(dir.path());
    for (const char* name : {"a.log", "b.LOG", "c.log.bak", "d.ini.sess", "noext"})
        WriteBytes(d + QLatin1String(name), "x");
    QDir(d).mkdir(QStringLiteral("sub.log"));

    QStringList logs = ListFiles(d, QStringLiteral(".log"), true);
    EXPECT_EQ(logs, QStringList{QStringLiteral("a.log")});
    logs = ListFiles(d, QStringLiteral(".log"), false);
    logs.sort();
    EXPECT_EQ(logs, (QStringList{QStringLiteral("a.log"), QStringLiteral("sub.log")}));
    EXPECT_EQ(ListFiles(d, QStringLiteral(".sess"), true),
              QStringList{QStringLiteral("d.ini.sess")});
    EXPECT_EQ(ListFiles(d, QString(), true).size(), 5);
    EXPECT_TRUE(ListFiles(d + QStringLiteral("missing/"), QString(), true).isEmpty());
}

TEST(OldestFile, EarliestTimeAndTiesKeepListOrder) {
    QTemporaryDir dir;
    const QString d = IncludeTrailing(dir.path());
    const QDateTime t0 = QDateTime::currentDateTime().addDays(-3);
    Touch(d + QStringLiteral("new"), t0.addDays(2));
    Touch(d + QStringLiteral("old1"), t0);
    Touch(d + QStringLiteral("old2"), t0);
    EXPECT_EQ(
        OldestFile(d, {QStringLiteral("new"), QStringLiteral("old2"), QStringLiteral("old1")}),
        QStringLiteral("old2"));
    EXPECT_EQ(OldestFile(d, {QStringLiteral("gone"), QStringLiteral("new")}),
              QStringLiteral("new"));
    EXPECT_EQ(OldestFile(d, {QStringLiteral("gone")}), QString());
}

TEST(FileSizeOf, SizeOrMinusOne) {
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("f"));
    WriteBytes(p, QByteArray(1234, 'a'));
    EXPECT_EQ(FileSizeOf(p), 1234);
    EXPECT_EQ(FileSizeOf(dir.filePath(QStringLiteral("missing"))), -1);
}

TEST(RunAndWait, StartsWithoutShellAndReportsFailure) {
    QTemporaryDir dir;
    // A shell would run the second command; started directly the text is one file name.
    const QString name = QStringLiteral("a; touch injected");
    EXPECT_TRUE(RunAndWait(QStringLiteral("touch"), {name}, dir.path()));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(name)));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("injected"))));

    QString error;
    EXPECT_FALSE(
        RunAndWait(dir.filePath(QStringLiteral("no-such-program")), {}, dir.path(), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(RunAndWait, TimeLimitEndsAHangingProgramWhileEventsAreServed) {
    QTemporaryDir dir;
    // A timer of the event loop must fire during the wait: windows keep working meanwhile.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(20);
    QElapsedTimer clock;
    clock.start();
    QString error;
    EXPECT_EQ(
        RunAndWaitFor(QStringLiteral("sleep"), {QStringLiteral("30")}, dir.path(), 300, &error),
        TRunResult::TimedOut);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_GT(ticks, 3);
    EXPECT_FALSE(error.isEmpty());

    // Within the limit it ends normally; input is empty, so a program reading it does not hang.
    EXPECT_EQ(RunAndWaitFor(QStringLiteral("cat"), {}, dir.path(), 5000), TRunResult::Ended);
    EXPECT_EQ(RunAndWaitFor(dir.filePath(QStringLiteral("missing")), {}, dir.path(), 5000),
              TRunResult::NotStarted);
}

TEST(Clock, NowTextUsesRegionalFormatAndNowSecondsCountsFrom1899) {
    SetRegional(TRegionalFormat::Russian());
    const QString text = NowText();
    EXPECT_TRUE(QDateTime::fromString(text, QStringLiteral("dd.MM.yyyy HH:mm:ss")).isValid())
        << text.toStdString();

    const QDateTime now = QDateTime::currentDateTime();
    const double expected = (QDate(1899, 12, 30).daysTo(now.date()) * 86400.0) +
                            now.time().msecsSinceStartOfDay() / 1000.0;
    EXPECT_NEAR(NowSeconds(), expected, 2.0);
}
