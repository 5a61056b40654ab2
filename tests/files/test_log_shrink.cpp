// A mapped log that another program cuts shorter while it is read: the reading is refused with
// its error, the process goes on, and the file, read again, reads as it now is.
#include "TestSupport.h"
#include "TextCodec.h"
#include "ULogBytes.h"
#include "ULogColumns.h"
#include "ULogPieces.h"
#include "UObjFileLogImport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/mman.h>
#include <sys/wait.h>

namespace {
const QString kShrunk = QStringLiteral("Файл стал короче, пока его читали");

bool Cut(const QString& path, qint64 size) {
    QFile f(path);
    return f.resize(size);
}

// Every byte read, as a reader reads them.
unsigned Sum(const TLogBytes& in) {
    unsigned s = 0;
    for (const char* p = in.Begin(); p < in.End(); ++p)
        s += static_cast<uint8_t>(*static_cast<const volatile char*>(p));
    return s;
}

// A session log of about Megabytes MB of whole lines.
QByteArray SessionLog(int Megabytes) {
    QByteArray out;
    EXPECT_TRUE(EncodeCp1251(LogHeaderLine(TLogLayout::Session, SessionLogColumns()), out));
    out += "\r\n";
    const QByteArray line = "17,1,42,12.5,3120,1.031,4.25,311.7,0\r\n";
    out += line.repeated(Megabytes * (1 << 20) / line.size());
    return out;
}

// Cuts the file when the first samples arrive, with pieces after them still to be read; a sink
// that only counts gets no samples, and cuts the file before the data are read.
class TCutOnFirst : public ILogSampleSink {
public:
    QString Path;
    qint64 CutTo = 0;
    bool Keep = true;
    qint64 Taken = 0;
    bool CutDone = false;
    void Begin(const TLogCaptionIndex&) override {
        if (!Keep) CutDone = Cut(Path, CutTo);
    }
    void Take(TObjLogList& Samples) override {
        if (Taken == 0) CutDone = Cut(Path, CutTo);
        Taken += Samples.ItemCount();
        Samples.Clear();
    }
    bool KeepsSamples() const override { return Keep; }
};
} // namespace

TEST(LogShrink, MappedBytesCutAnywhereReadAsZerosAndTellIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.log"));
    const QByteArray bytes = QByteArray("0123456789abcdef\n").repeated(1000); // several pages
    for (const qint64 cutTo : {qint64(0), qint64(5000), qint64(bytes.size() - 10), qint64(-1)}) {
        ASSERT_TRUE(WriteBytes(path, bytes));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        TLogBytes in;
        ASSERT_TRUE(in.Load(f));
        ASSERT_EQ(in.Length(), bytes.size());
        if (cutTo >= 0) {
            ASSERT_TRUE(Cut(path, cutTo));
        }
        Sum(in);
        EXPECT_EQ(in.Shrunk(), cutTo >= 0) << cutTo;
        // What the file still holds reads as before.
        const qsizetype kept = cutTo >= 0 ? cutTo : bytes.size();
        EXPECT_EQ(QByteArray(in.Begin(), kept), bytes.left(kept)) << cutTo;
    }
}

TEST(LogShrink, LogCutWhileReadInPiecesIsRefusedWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.log.sess"));
    // More pieces than are read ahead of the first one handed on.
    const QByteArray bytes = SessionLog(2 * static_cast<int>(ReaderThreads()) + 4);
    for (const bool keep : {true, false})
        for (const qint64 cutTo : {qint64(0), qint64(bytes.size() / 2 + 3)}) {
            ASSERT_TRUE(WriteBytes(path, bytes));
            TCutOnFirst sink;
            sink.Path = path;
            sink.CutTo = cutTo;
            sink.Keep = keep;
            const TObjFileLogImport r(path, true, 2, nullptr, &sink);
            ASSERT_TRUE(sink.CutDone);
            EXPECT_EQ(sink.Taken > 0, keep);
            EXPECT_FALSE(r.IsParsed) << keep << " " << cutTo;
            EXPECT_TRUE(r.IsLoaded);
            EXPECT_EQ(r.GetError(), kShrunk);
            EXPECT_EQ(r.GetSampleCount(), 0u);
            EXPECT_EQ(r.GetCountErrorImported(), 0u);

            // Read again, the file is what is left of it: whole lines, the last one cut.
            const TObjFileLogImport again(path, true);
            EXPECT_EQ(again.IsParsed, cutTo > 0) << again.GetError().toStdString();
            if (cutTo > 0) {
                EXPECT_EQ(again.GetCountErrorImported(), 1u);
            }
        }
}

// A fault in memory that no reader watches still ends the process as before.
TEST(LogShrinkDeathTest, FaultOutsideTheWatchedBytesIsNotSwallowed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("y.log"));
    ASSERT_TRUE(WriteBytes(path, QByteArray(20000, 'x')));
    EXPECT_EXIT(
        {
            {
                QFile watched(path);
                TLogBytes in; // puts the handler in place
                if (!watched.open(QIODevice::ReadOnly) || !in.Load(watched)) std::_Exit(3);
            }
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) std::_Exit(4);
            const uchar* map = f.map(0, 20000);
            if (!map || !Cut(path, 0)) std::_Exit(5);
            std::_Exit(static_cast<const volatile uchar*>(map)[12000] == 'x' ? 6 : 7);
        },
        // By SIGBUS, or by a sanitizer's handler that the fault was passed on to: it reports
        // and aborts or exits with 1. The reads that a swallowed fault allows exit with 6 or 7.
        [](int Status) {
            if (WIFEXITED(Status)) return WEXITSTATUS(Status) == 1;
            return WIFSIGNALED(Status) &&
                   (WTERMSIG(Status) == SIGBUS || WTERMSIG(Status) == SIGABRT);
        },
        "");
}
