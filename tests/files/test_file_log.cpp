#include "TestSupport.h"
#include "TextCodec.h"
#include "UObjFileLog.h"
#include "UObjFileLogImport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {
TObjLogItem Sample(uint8_t point, float air) {
    TObjLogItem item;
    item.AdditIsSave = true;
    item.AdditRtNum = point;
    item.ItemFlowAirCycle = air;
    return item;
}

QByteArray SessionHeader() {
    QByteArray bytes;
    EncodeCp1251(LogHeaderLine(TLogLayout::Session, SessionLogColumns()), bytes);
    return bytes + "\r\n";
}

// Serves the event loop until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class FileLogTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Path(const char* name) const { return Dir.filePath(QLatin1String(name)); }
};
} // namespace

TEST_F(FileLogTest, NewFileGetsHeaderThenLines) {
    const QString path = Path("a.log.sess");
    {
        TObjFileLog log(path, true);
        EXPECT_TRUE(QFile::exists(path)); // created empty at once
        EXPECT_FALSE(log.IsNoEmpty);
        log.Add(Sample(3, 99.0f), true);
        log.Add(Sample(4, 100.5f), true);
        EXPECT_TRUE(log.IsNoEmpty);
        EXPECT_TRUE(log.FlushPending());
        EXPECT_EQ(ReadBytes(path), QByteArray()); // nothing written before the flush
        EXPECT_TRUE(log.Flush());
        EXPECT_EQ(log.WriteCount(), 1);
        EXPECT_FALSE(log.FlushPending());
    }
    EXPECT_EQ(ReadBytes(path), SessionHeader() + "3,1,0,0,0,1,0,99,0\r\n4,1,0,0,0,1,0,100.5,0\r\n");
}

TEST_F(FileLogTest, HeaderOnlyIntoFilesUnder128Bytes) {
    const QByteArray big(128, 'x');
    const QByteArray small = QByteArray(127, 'y');
    for (const QByteArray& existing : {big, small, QByteArray()}) {
        const QString path = Path("b.log.sess");
        ASSERT_TRUE(WriteBytes(path, existing));
        {
            TObjFileLog log(path, true);
            EXPECT_EQ(log.IsNoEmpty, existing.size() >= 128);
            log.Add(Sample(1, 50.0f), false);
        }
        // Text without a line end at its end gets one: our lines never join a foreign line.
        const QByteArray expected = existing + (existing.isEmpty() ? "" : "\r\n") +
                                    (existing.size() >= 128 ? QByteArray() : SessionHeader()) +
                                    "1,1,0,0,0,1,0,50,0\r\n";
        EXPECT_EQ(ReadBytes(path), expected) << existing.size();
    }
}

TEST_F(FileLogTest, OneTimedWriteForSamplesWithinASecond) {
    const QString path = Path("c.log.sess");
    TObjFileLog log(path, true);
    log.Add(Sample(1, 10.0f), true);
    log.Add(Sample(2, 20.0f), true);
    EXPECT_TRUE(WaitFor([&] { return log.QueuedLines() == 0; }, 3000));
    EXPECT_EQ(log.WriteCount(), 1);
    EXPECT_EQ(ReadBytes(path), SessionHeader() + "1,1,0,0,0,1,0,10,0\r\n2,1,0,0,0,1,0,20,0\r\n");
}

TEST_F(FileLogTest, WithoutWaitFlushLinesWaitForDestruction) {
    const QString path = Path("d.log");
    TSettingsLog settings;
    settings.IsDefault = true;
    {
        TObjFileLog log(path, false, &settings);
        log.Add(Sample(1, 10.0f), false);
        EXPECT_FALSE(log.FlushPending());
        EXPECT_EQ(ReadBytes(path), QByteArray());
    }
    const QStringList lines = SplitLines(DecodeText(ReadBytes(path)));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].split(u',').size(), 49);
    EXPECT_EQ(lines[1].split(u',').size(), 49);
}

TEST_F(FileLogTest, UnusedWriterWritesNothing) {
    const QString path = Path("e.log");
    {
        TObjFileLog log(path, false);
        EXPECT_FALSE(log.IsNoEmpty);
    }
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST_F(FileLogTest, GeneralLogFollowsTheFormatUntilItsHeaderIsWritten) {
    const QString path = Path("f.log");
    TSettingsLog settings;
    settings.IsDefault = false;
    settings.ExportedValues.fill(false);
    settings.ExportedValues[20] = true;
    settings.ExportedValues[17] = true;
    settings.Format = 2;
    TObjFileLog log(path, false, &settings);
    TObjLogItem item;
    item.ItemRPM = 850;
    item.ItemVoltage = 12.85f;
    log.Add(item, false);
    settings.Format = 1; // changed before the first write: the header follows it
    log.Add(item, false);
    ASSERT_TRUE(log.Flush());
    settings.Format = 7; // any other value is "EcuEdit"
    log.Add(item, false);
    ASSERT_TRUE(log.Flush());
    // One header, even though the file stays under 128 bytes.
    EXPECT_EQ(DecodeText(ReadBytes(path)).toStdString(),
              "Напряжение бортсети\tОбороты двигателя\r\n12.9,850\r\n12,9\t850\r\n12.9,850\r\n");
}

TEST_F(FileLogTest, DeletedFileIsCreatedAgainWithHeader) {
    const QString path = Path("g.log.sess");
    TObjFileLog log(path, true);
    log.Add(Sample(1, 10.0f), false);
    ASSERT_TRUE(log.Flush());
    ASSERT_TRUE(QFile::remove(path));
    log.Add(Sample(2, 20.0f), false);
    ASSERT_TRUE(log.Flush());
    EXPECT_EQ(ReadBytes(path), SessionHeader() + "2,1,0,0,0,1,0,20,0\r\n");
}

TEST_F(FileLogTest, UnwritableFileKeepsItsLinesForTheNextFlush) {
    // A folder that vanished: the parent is a regular file, so even root cannot write there.
    const QString folder = Path("gone");
    ASSERT_TRUE(WriteBytes(folder, "not a folder"));
    const QString path = folder + QStringLiteral("/h.log.sess");
    TObjFileLog log(path, true);
    log.Add(Sample(1, 10.0f), false);
    EXPECT_FALSE(log.Flush());
    log.Add(Sample(2, 20.0f), false);
    EXPECT_FALSE(log.Flush());
    EXPECT_EQ(log.QueuedLines(), 2);
    EXPECT_TRUE(log.FlushPending()); // retried by the timer

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(log.Flush());
    EXPECT_EQ(ReadBytes(path), SessionHeader() + "1,1,0,0,0,1,0,10,0\r\n2,1,0,0,0,1,0,20,0\r\n");
}

TEST_F(FileLogTest, QueueIsBoundedWhileTheFileCannotBeWritten) {
    const QString folder = Path("gone");
    ASSERT_TRUE(WriteBytes(folder, "x"));
    TObjFileLog log(folder + QStringLiteral("/i.log.sess"), true);
    log.MaxQueuedBytes = 1000;
    for (int i = 0; i < 500; ++i)
        log.Add(Sample(static_cast<uint8_t>(i), static_cast<float>(i)), false);
    EXPECT_FALSE(log.Flush());
    EXPECT_GT(log.DroppedLines(), 0);
    EXPECT_LT(log.QueuedLines(), 60);
    EXPECT_EQ(log.QueuedLines() + log.DroppedLines(), 500);

    // The newest lines are the ones kept, whole.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(log.Flush());
    const QStringList lines =
        SplitLines(DecodeText(ReadBytes(folder + QStringLiteral("/i.log.sess"))));
    ASSERT_GT(lines.size(), 1);
    EXPECT_EQ(lines.last(), QStringLiteral("243,1,0,0,0,1,0,499,0"));
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].split(u',').size(), 9);
}

TEST_F(FileLogTest, FullQueueIsWrittenWhenTheFileCanBe) {
    const QString path = Path("full.log.sess");
    TObjFileLog log(path, true);
    log.MaxQueuedBytes = 1000;
    for (int i = 0; i < 500; ++i)
        log.Add(Sample(static_cast<uint8_t>(i), static_cast<float>(i)), false);
    EXPECT_EQ(log.DroppedLines(), 0);
    ASSERT_TRUE(log.Flush());
    EXPECT_EQ(SplitLines(DecodeText(ReadBytes(path))).size(), 501);
}

TEST_F(FileLogTest, RewriteReplacesTheWholeFile) {
    const QString path = Path("j.log.sess");
    TObjFileLog log(path, true);
    log.Add(Sample(9, 9.0f), false);
    ASSERT_TRUE(log.Flush());
    log.Add(Sample(8, 8.0f), true); // queued, then superseded by the rewrite

    TObjLogList a, b;
    a.AddItem(Sample(1, 10.0f));
    b.AddItem(Sample(2, 20.0f));
    b.AddItem(Sample(2, 21.0f));
    QString error;
    ASSERT_TRUE(log.Rewrite({&a, &b}, &error)) << error.toStdString();
    EXPECT_EQ(log.QueuedLines(), 0);
    EXPECT_TRUE(log.IsNoEmpty);
    EXPECT_EQ(ReadBytes(path), SessionHeader() + "1,1,0,0,0,1,0,10,0\r\n2,1,0,0,0,1,0,20,0\r\n"
                                                 "2,1,0,0,0,1,0,21,0\r\n");
    // Appending goes on after the rewrite, without a second header.
    log.Add(Sample(3, 30.0f), false);
    ASSERT_TRUE(log.Flush());
    EXPECT_TRUE(ReadBytes(path).endsWith("21,0\r\n3,1,0,0,0,1,0,30,0\r\n"));

    // Nothing to keep: an empty file, and the log counts as empty.
    ASSERT_TRUE(log.Rewrite({}, &error));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_FALSE(log.IsNoEmpty);
    EXPECT_TRUE(QDir(Dir.path()).entryList({QStringLiteral("*.log.sess*")}, QDir::Files) ==
                QStringList{QStringLiteral("j.log.sess")}); // no temporary file left behind
}

TEST_F(FileLogTest, RewriteIntoAVanishedFolderFails) {
    const QString folder = Path("gone");
    ASSERT_TRUE(WriteBytes(folder, "x"));
    TObjFileLog log(folder + QStringLiteral("/k.log.sess"), true);
    TObjLogList a;
    a.AddItem(Sample(1, 10.0f));
    QString error;
    EXPECT_FALSE(log.Rewrite({&a}, &error));
    EXPECT_FALSE(error.isEmpty());
}

// A full disk, as a limit on the file size (it binds root too): a failed replace leaves the old
// file, a failed append leaves the file as it was and keeps the lines.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &Old);
        OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = Old;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldHandler);
    }

private:
    rlimit Old{};
    void (*OldHandler)(int) = nullptr;
};

TEST_F(FileLogTest, FullDiskLosesNothing) {
    const QString path = Path("full.log.sess");
    const QByteArray old = SessionHeader() + "1,1,0,0,0,1,0,10,0\r\n";
    ASSERT_TRUE(WriteBytes(path, old));
    TObjFileLog log(path, true);
    TObjLogList many;
    for (int i = 0; i < 1000; ++i)
        many.AddItem(Sample(static_cast<uint8_t>(i), 100.0f + i));
    bool rewritten = true;
    bool flushed = true;
    {
        FileSizeLimit limit(4096);
        rewritten = log.Rewrite({&many});
        log.AddList(many, false);
        flushed = log.Flush();
    }
    EXPECT_FALSE(rewritten);
    EXPECT_FALSE(flushed);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(log.QueuedLines(), 1000);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).size(), 1); // no temporary file left

    ASSERT_TRUE(log.Flush());
    const QStringList lines = SplitLines(DecodeText(ReadBytes(path)));
    ASSERT_EQ(lines.size(), 1002);
    EXPECT_EQ(lines[1], QStringLiteral("1,1,0,0,0,1,0,10,0"));
    EXPECT_EQ(lines[2], QStringLiteral("0,1,0,0,0,1,0,100,0"));
}

// A crash cut the last line short: the next run's first line must not be glued onto it.
TEST_F(FileLogTest, AppendingAfterALineCutShortKeepsTheNewLineWhole) {
    const QString path = Path("cut.log.sess");
    for (const QByteArray& tail : {QByteArray("37,1,2"), QByteArray("37,1,20,10.5,1800,1.0"),
                                   QByteArray("37,1,20,10.5,1800,1.047,3.736,99.5,0\r")}) {
        ASSERT_TRUE(
            WriteBytes(path, SessionHeader() + "36,1,20,10.5,1800,1.047,3.736,99.5,0\r\n" + tail));
        {
            TObjFileLog log(path, true);
            log.Add(Sample(40, 12.5f), false);
            ASSERT_TRUE(log.Flush());
            log.Add(Sample(41, 13.5f), false); // a later flush of the same run adds no line end
            ASSERT_TRUE(log.Flush());
        }
        const TObjFileLogImport r(path, true);
        const bool cut = !tail.endsWith('\r');
        EXPECT_EQ(r.GetLogList().ItemCount(), cut ? 3 : 4) << tail.toStdString();
        EXPECT_EQ(r.GetCountErrorImported(), cut ? 1u : 0u) << tail.toStdString();
        ASSERT_GE(r.GetLogList().ItemCount(), 2);
        EXPECT_EQ(r.GetLogList().Items.back().AdditRtNum, 41);
        EXPECT_FALSE(r.LastLineCut);
    }
}

TEST(LogImport, LastLineCutIsTheRejectedLastLineWithoutLineEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("l.log.sess"));
    const QByteArray good = "37,1,20,10.5,1800,1.047,3.736,99.5,0";
    const struct {
        QByteArray Data;
        bool Cut;
    } cases[] = {
        {good + "\r\n37,1,2", true},
        {good + "\r\n37,1,2\r\n", false},
        {"37,1,2\r\n" + good, false},
        {good + "\r\n" + good, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteBytes(path, SessionHeader() + c.Data));
        const TObjFileLogImport r(path, true);
        EXPECT_EQ(r.LastLineCut, c.Cut) << c.Data.toStdString();
    }
}
