/*
 * Writes log files into a temporary folder, reads them back with TObjFileLogImport, and checks the
 * error text, the flags, the samples and the count of rejected lines. The table of cases shares
 * one header, built from the session columns, and one good line, so a case shows the effect of
 * what it changes. Other tests send samples out through TObjFileLog and back, stretch lines and
 * headers past the reader's chunks, and drive TChunkReader directly. A file has to be written
 * before the importer is built, since the results are read straight after construction.
 */
#include "TestSupport.h"
#include "TextCodec.h"
#include "UChunkReader.h"
#include "UObjFileLog.h"
#include "UObjFileLogImport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Carries no line end, so the tests append the one they want. It must stay above H, which is built
// from it: globals of one source file are initialised from top to bottom.
const QString kSessionHeader = LogHeaderLine(TLogLayout::Session, SessionLogColumns());

// A failed encoding marks the test as failed but still returns the bytes. ASSERT_TRUE would not
// compile here, as it needs a function that returns void.
QByteArray Cp1251(const QString& text) {
    QByteArray bytes;
    EXPECT_TRUE(EncodeCp1251(text, bytes));
    return bytes;
}

// A session header with one caption replaced.
QString HeaderWith(int column, const QString& replacement) {
    QStringList captions = kSessionHeader.split(u',');
    // The column number is turned into its place among the session columns, which is also its
    // caption's place in the header. A number outside that list would give an index one past the
    // last caption, so the argument must be a session column, as 4 and 27 are.
    const int at =
        static_cast<int>(std::find(SessionLogColumns().begin(), SessionLogColumns().end(), column) -
                         SessionLogColumns().begin());
    captions[at] = replacement;
    return captions.join(u',');
}

// Nine fields, one for each caption of the session header, with no line end.
const char* kGood = "37,1,20,10.5,1800,1.047,3.736,99.5,0";
// The literal is broken after \0 because the escape would otherwise take the following 0 as a
// second octal digit and lose it from the data. The zero byte sits inside the third field. The
// length has to come from sizeof less one, as a plain C string would stop at that byte.
const char kNulLine[] = "37,1,2\0"
                        "0,10.5,1800,1.047,3.736,99.5,0\r\n";

struct ReadCase {
    const char* Name;
    QByteArray Bytes;
    bool Session;
    // With Session false, 1 reads tabs and 2 reads commas. With Session true a 1 still reads
    // commas, as SessionIgnoresFormat1 shows.
    int Format;
    QString Error;
    bool IsParsed;
    // Not the same as IsParsed: a header without data expects false for both, while data whose
    // every line is rejected expects IsParsed false and this one true.
    bool IsNoEmpty;
    int Samples;
    // Data lines that gave no sample. A file refused for its header expects 0 here, even if data
    // follows.
    uint32_t Rejected;
};

class LogImportTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(LogImportTest, Reads) {
    const ReadCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.log"));
    ASSERT_TRUE(WriteBytes(path, c.Bytes));
    const TObjFileLogImport r(path, c.Session, c.Format);
    // Holds for the cases with an error too: the file was read, whatever its contents were worth.
    EXPECT_TRUE(r.IsLoaded);
    EXPECT_EQ(r.GetError(), c.Error);
    EXPECT_EQ(r.IsParsed, c.IsParsed);
    EXPECT_EQ(r.IsNoEmpty, c.IsNoEmpty);
    EXPECT_EQ(r.GetLogList().ItemCount(), c.Samples);
    EXPECT_EQ(r.GetCountErrorImported(), c.Rejected);
}

const QByteArray H = Cp1251(kSessionHeader);
// Expected when the header is accepted but not one data line gives a sample.
const QString kNoRecord = QStringLiteral("Не удалось распарсить ни одну запись из лога");

// Several counts follow from how lines are split. In MixedLineEnds the pair LF CR is two line
// ends, so the empty line between them is rejected: four samples, one rejected. In
// TrailingSeparatorIsNoField the last comma opens no ninth field, leaving eight for nine captions.
// ShortLongAndBadLines rejects the line of three fields and the one with x1800, but keeps the line
// with extra fields. In Utf16 the added 2 stands for CR LF, and the sum is doubled because each
// code unit takes two bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, LogImportTest,
    ::testing::Values(
        ReadCase{"Empty", "", true, 2, QStringLiteral("Файл пуст"), false, false, 0, 0},
        ReadCase{"OnlyHeader", H + "\r\n", true, 2, QStringLiteral("Файл пуст"), false, false, 0,
                 0},
        ReadCase{"ShortHeader", "a,b\r\n1,2\r\n", true, 2, QStringLiteral("Пустой заголовок файла"),
                 false, false, 0, 0},
        ReadCase{"OneCaption", Cp1251(QStringLiteral("Обучение\r\n1\r\n")), true, 2,
                 QStringLiteral("Не верный формат заголовка файла"), false, true, 0, 0},
        ReadCase{"TwoMissing",
                 Cp1251(HeaderWith(27, QStringLiteral("K"))
                            .replace(QStringLiteral("Обучение"), QStringLiteral("L")) +
                        QStringLiteral("\r\n") + QLatin1String(kGood)),
                 true, 2,
                 QStringLiteral("Не найденны необходимые заголовки: \"Обучение\", "
                                "\"Коэфициент коррекции\""),
                 false, true, 0, 0},
        ReadCase{"LowerCaseCaption",
                 Cp1251(HeaderWith(4, QStringLiteral("обучение")) + QStringLiteral("\r\n") +
                        QLatin1String(kGood) + QStringLiteral("\r\n") + QLatin1String(kGood)),
                 true, 2, kNoRecord, false, true, 0, 2},
        ReadCase{"ExtraCaption", H + ",Другое\r\n" + kGood + ",5\r\n", true, 2, kNoRecord, false,
                 true, 0, 1},
        ReadCase{"ShortLongAndBadLines",
                 H + "\r\n" + kGood + "\r\n1,1,20\r\n" + kGood + ",extra,,\r\n" +
                     "37,1,20,10.5,x1800,1.047,3.736,99.5,0\r\n" + kGood + "\r\n",
                 true, 2, QString(), true, true, 3, 2},
        ReadCase{"MixedLineEnds", H + "\n" + kGood + "\r" + kGood + "\r\n" + kGood + "\n\r" + kGood,
                 true, 2, QString(), true, true, 4, 1},
        ReadCase{"TrailingSeparatorIsNoField", H + "\r\n37,1,20,10.5,1800,1.047,3.736,99.5,\r\n",
                 true, 2, kNoRecord, false, true, 0, 1},
        ReadCase{"EmptyBooleanField", H + "\r\n37,,20,10.5,1800,1.047,3.736,99.5,0\r\n", true, 2,
                 QString(), true, true, 1, 0},
        ReadCase{"NulBytes", H + "\r\n" + QByteArray(kNulLine, sizeof kNulLine - 1) + kGood, true,
                 2, QString(), true, true, 1, 1},
        ReadCase{"Utf8WithBom", "\xEF\xBB\xBF" + kSessionHeader.toUtf8() + "\r\n" + kGood, true, 2,
                 QString(), true, true, 1, 0},
        ReadCase{"Utf8WithoutBom", kSessionHeader.toUtf8() + "\n" + kGood, true, 2, QString(), true,
                 true, 1, 0},
        ReadCase{
            "Utf16",
            QByteArray("\xFF\xFE") +
                QByteArray(
                    reinterpret_cast<const char*>(
                        (kSessionHeader + QStringLiteral("\r\n") + QLatin1String(kGood)).utf16()),
                    (kSessionHeader.size() + 2 + static_cast<qsizetype>(strlen(kGood))) * 2),
            true, 2, QString(), true, true, 1, 0},
        ReadCase{"TabsReadAsCommas",
                 Cp1251(QString(kSessionHeader).replace(u',', u'\t') + QStringLiteral("\r\n") +
                        QString::fromLatin1(kGood).replace(u',', u'\t')),
                 false, 2, QStringLiteral("Не верный формат заголовка файла"), false, true, 0, 0},
        ReadCase{"TabsAsFormat1",
                 Cp1251(QString(kSessionHeader).replace(u',', u'\t') + QStringLiteral("\r\n") +
                        QString::fromLatin1("37\t1\t20\t10,5\t1800\t1,047\t3,736\t99,5\t0")),
                 false, 1, QString(), true, true, 1, 0},
        ReadCase{"SessionIgnoresFormat1", H + "\r\n" + kGood, true, 1, QString(), true, true, 1,
                 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.Name); });

// A missing file leaves IsParsed and IsNoEmpty true, so neither means success on its own. IsLoaded
// has to be looked at too, which is why the round trip below asserts both.
TEST(LogImport, MissingAndUnreadableFiles) {
    QTemporaryDir dir;
    const TObjFileLogImport missing(dir.filePath(QStringLiteral("none.log")), true);
    EXPECT_EQ(missing.GetError(), QStringLiteral("Файл не найден"));
    EXPECT_FALSE(missing.IsLoaded);
    EXPECT_TRUE(missing.IsParsed);
    EXPECT_TRUE(missing.IsNoEmpty);
    EXPECT_EQ(missing.GetLogList().ItemCount(), 0);

    const TObjFileLogImport folder(dir.path(), true); // exists, cannot be read as a file
    EXPECT_EQ(folder.GetError(), QStringLiteral("Не удалось прочитать файл"));
    EXPECT_FALSE(folder.IsLoaded);
    EXPECT_TRUE(folder.IsParsed);
}

TEST(LogImport, ValuesComeBackAsWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.log.sess"));
    TObjLogList written;
    // The values sweep a range instead of repeating. ItemRPM climbs from 600 to 8075 and ItemYOZ
    // from -20 to about 24.85, while AdditRtNum wraps after 255, so i = 299 stores 43.
    for (int i = 0; i < 300; ++i) {
        TObjLogItem item;
        item.AdditIsSave = i % 3 != 0;
        item.AdditRtNum = static_cast<uint8_t>(i);
        item.ItemDros = static_cast<uint8_t>(i % 101);
        item.ItemYOZ = -20.0f + i * 0.15f;
        item.ItemRPM = static_cast<uint16_t>(600 + i * 25);
        item.ItemKoef = 0.8f + i * 0.0013f;
        item.ItemTimeInject = i * 0.0371f;
        item.ItemFlowAirCycle = i * 2.33f;
        item.FlagDetonation = i % 7 == 0;
        written.AddItem(item);
    }
    {
        // The inner block ends the writer's life before the importer opens the same path.
        TObjFileLog log(path, true);
        log.AddList(written, false);
    }
    const TObjFileLogImport r(path, true);
    ASSERT_TRUE(r.IsParsed && r.IsLoaded) << r.GetError().toStdString();
    ASSERT_EQ(r.GetLogList().ItemCount(), 300);
    const std::vector<int>& cols = SessionLogColumns();
    for (int i = 0; i < 300; ++i) {
        const TObjLogItem& back = r.GetLogList().Items[static_cast<size_t>(i)];
        const TObjLogItem& w = written.Items[static_cast<size_t>(i)];
        // Both samples are written out again and compared as text, because a float can come back
        // only as exactly as the digits in the log hold it. The number and the two flags below
        // must return exactly, so they are compared directly.
        EXPECT_EQ(LogDataLine(back, TLogLayout::Session, cols),
                  LogDataLine(w, TLogLayout::Session, cols));
        EXPECT_EQ(back.AdditRtNum, w.AdditRtNum);
        EXPECT_EQ(back.AdditIsSave, w.AdditIsSave);
        EXPECT_EQ(back.FlagDetonation, w.FlagDetonation);
    }
    EXPECT_EQ(r.GetCaption(), kSessionHeader.split(u','));
}

TEST(LogImport, TenMegabyteLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.log.sess"));
    // One 10 MB field of digits (a number far beyond 32 bits), then one 10 MB run of extra
    // fields, then a good line.
    QByteArray bytes = H + "\r\n";
    // The sevens stand in the fifth field, where a good line has 1800. This is the one line
    // rejected.
    bytes += "37,1,20,10.5," + QByteArray(10 * 1024 * 1024, '7') + ",1.047,3.736,99.5,0\r\n";
    bytes += QByteArray(kGood) + ",";
    // The comma added just before makes the first extra field empty. Nothing past the ninth field
    // is judged, so this line is a sample, and so is the last one, which has no line end.
    bytes += QByteArray(",1").repeated(10 * 1024 * 1024 / 2);
    bytes += "\r\n";
    bytes += kGood;
    ASSERT_TRUE(WriteBytes(path, bytes));
    const TObjFileLogImport r(path, true);
    EXPECT_TRUE(r.IsParsed);
    EXPECT_EQ(r.GetLogList().ItemCount(), 2);
    EXPECT_EQ(r.GetCountErrorImported(), 1u);

    // A 10 MB decimal in a Single column is still a number.
    ASSERT_TRUE(WriteBytes(path, H + "\r\n37,1,20,10.5,1800,1." +
                                     QByteArray(10 * 1024 * 1024, '0') + ",3.736,99.5,0"));
    const TObjFileLogImport s(path, true);
    // Must stop the test on failure, since Items[0] below does not exist if the line was rejected.
    ASSERT_EQ(s.GetLogList().ItemCount(), 1);
    EXPECT_FLOAT_EQ(s.GetLogList().Items[0].ItemKoef, 1.0f);
}
} // namespace

namespace {
// Lines and line ends that straddle the reader's 1 MB chunks come back whole.
TEST(LogImport, ChunkBoundaries) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chunks.log.sess"));
    const qsizetype chunk = 1 << 20;
    for (const QByteArray& eol : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
        for (int shift = -2; shift <= 2; ++shift) {
            QByteArray bytes = H + eol;
            // A filler line whose line end lands on the chunk's edge (extra fields are ignored).
            const qsizetype fill = chunk + shift - bytes.size() - qsizetype(strlen(kGood)) - 2;
            // The filler text ends at offset chunk + shift - 1, where the line end begins. With CR
            // LF and shift 0 the CR is the last byte of the first chunk and the LF the first byte
            // of the second. With a one-byte end, shift 1 puts it at the start of the second
            // chunk.
            bytes += QByteArray(kGood) + "," + QByteArray(fill, 'x') + eol;
            for (int i = 0; i < 100; ++i)
                bytes += QByteArray(kGood) + eol;
            ASSERT_TRUE(WriteBytes(path, bytes));
            const TObjFileLogImport r(path, true);
            // The filler line starts with nine good fields, so it counts along with the 100 plain
            // ones. A CR LF taken for two ends would show below as a rejected empty line.
            EXPECT_EQ(r.GetLogList().ItemCount(), 101) << eol.size() << " " << shift;
            EXPECT_EQ(r.GetCountErrorImported(), 0u) << eol.size() << " " << shift;
        }
    }
}

TEST(LogImport, HeaderLongerThanAChunk) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.log.sess"));
    QString header = kSessionHeader;
    // Each added caption takes seven bytes in Windows-1251, so 160000 of them make 1,120,000
    // bytes, more than the 1,048,576 of a chunk.
    for (int i = 0; i < 160000; ++i)
        header += QStringLiteral(",Лишний");
    ASSERT_TRUE(WriteBytes(path, Cp1251(header) + "\r\n" + kGood));
    const TObjFileLogImport r(path, true);
    EXPECT_EQ(r.GetError(), kNoRecord);
    EXPECT_EQ(r.GetCaption().size(), 160009);
    // The only data line has nine fields for 160009 captions.
    EXPECT_EQ(r.GetCountErrorImported(), 1u);
}
} // namespace

// The reader's buffer follows the file: a small log once cost 1 to 2 MB of buffer.
TEST(ChunkReader, BufferIsSizedByTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sized.log"));
    for (const qsizetype size : {qsizetype(0), qsizetype(100), TChunkReader::kChunk - 1,
                                 TChunkReader::kChunk, 3 * TChunkReader::kChunk + 7}) {
        QByteArray bytes(size, 'a');
        // Marks the uniform data with digits that depend on the offset, 7 at offset 97 and 4 at
        // 194, so bytes delivered in the wrong order would not compare equal.
        for (qsizetype i = 0; i < size; i += 97)
            bytes[i] = static_cast<char>('0' + i % 10);
        ASSERT_TRUE(WriteBytes(path, bytes));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        TChunkReader in(&f);
        QByteArray read;
        qsizetype largest = 0;
        // Each round takes all Len bytes, marks them as used by moving Pos to their end, and calls
        // Compact before More is asked again. The buffer's size is noted first, before Compact can
        // change it.
        while (in.More()) {
            largest = std::max(largest, in.Buf.size());
            read.append(in.At(0), in.Len);
            in.Pos = in.Len;
            in.Compact();
        }
        EXPECT_FALSE(in.Failed);
        EXPECT_EQ(read, bytes) << size;
        // One byte over the file's size is allowed, up to a whole chunk: 101 for the file of 100
        // bytes, and kChunk both for the file of kChunk - 1 and for the longest one.
        EXPECT_LE(largest, std::min(size + 1, TChunkReader::kChunk)) << size;
    }
}
