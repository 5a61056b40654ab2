// A log read in pieces on several threads against the same log read line by line: every sample,
// every field to the bit, the count of rejected lines and the cut last line are the same.
#include "TestSupport.h"
#include "TextCodec.h"
#include "ULogColumns.h"
#include "ULogFieldRead.h"
#include "ULogPieces.h"
#include "UObjFileLog.h"
#include "UObjFileLogImport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <random>
#include <stdexcept>

namespace {
// Every field of a sample, a float by its bits.
std::vector<int64_t> FieldBits(const TObjLogItem& item) {
    // Visits the member pointer of each column and widens the value to 64 bits, so two samples
    // compare as plain lists of integers. Comparing bits tells 0.0 from -0.0 and lets identical
    // NaNs match, which == on floats would not do.
    std::vector<int64_t> out;
    for (const TLogColumn& c : LogColumns())
        std::visit(
            [&](auto member) {
                // The item is const, so the expression has the type const float&. A test against
                // plain float would never match, and floats would be cut to whole numbers, 1.2 and
                // 1.5 both becoming 1.
                if constexpr (std::is_same_v<decltype(item.*member), const float&>)
                    out.push_back(std::bit_cast<uint32_t>(item.*member));
                else
                    out.push_back(static_cast<int64_t>(item.*member));
            },
            c.Field);
    return out;
}

// The plain read's answer, held against the importer's list, rejected count and cut flag.
struct TLineRead {
    std::vector<TObjLogItem> Items;
    uint32_t Rejected = 0;
    bool LastLineCut = false;
};

// The data after the header read the plain way: one line at a time (CR LF, CR or LF end it),
// split at every separator, a separator at the line's end bringing no field; fewer fields than
// the header's, or a field that does not read, reject the line.
TLineRead ReadLineByLine(const QByteArray& file, char separator, const TLogCaptionIndex& columns) {
    // The column index comes from the importer, and the header line is merely skipped. Fields go
    // through ImportField as well, so this is an independent check of the splitting into lines and
    // fields, not of the captions.
    TLineRead out;
    qsizetype p = 0;
    bool header = true;
    while (p < file.size()) {
        // Stops at the nearest CR or LF. If there is none, e reaches the end of the file and the
        // line counts as not ended.
        qsizetype e = p;
        while (e < file.size() && file[e] != '\r' && file[e] != '\n')
            ++e;
        const QByteArray line = file.mid(p, e - p);
        const bool ended = e < file.size();
        p = e + (ended ? 1 : 0);
        // Takes CR LF as one end. Without this step the LF would close an empty line of its own,
        // and that would add a rejected line. LF CR is not joined, so it does leave an empty line.
        if (ended && file[e] == '\r' && p < file.size() && file[p] == '\n') ++p;
        if (header) {
            header = false;
            continue;
        }
        QList<QByteArray> fields = line.split(separator);
        // split gives one empty part for an empty line and another after a closing separator, and
        // neither is a field. With commas, "x,1," splits into x, 1 and an empty part, so two
        // fields remain.
        if (line.isEmpty() || line.endsWith(separator)) fields.removeLast();
        TObjLogItem item;
        // Fields beyond the header's captions are never looked at, and the first one that fails
        // ends the loop. A negative index stands for a caption without a column, and no line can
        // be accepted under such a header.
        bool accepted = fields.size() >= static_cast<qsizetype>(columns.size());
        for (size_t k = 0; accepted && k < columns.size(); ++k) {
            const QByteArray& f = fields[static_cast<qsizetype>(k)];
            accepted = columns[k] >= 0 &&
                       ImportField(item, columns[k], f.constData(), f.constData() + f.size());
        }
        if (accepted)
            out.Items.push_back(item);
        else
            ++out.Rejected;
        // Set anew for each data line, so the value left at the end is the last line's. A last
        // line without a line end that still reads is a sample and does not count as cut.
        out.LastLineCut = !accepted && !ended;
    }
    return out;
}

// Collects what a reader hands on.
class TCollect : public ILogSampleSink {
public:
    std::vector<TObjLogItem> Items;
    int Begun = 0;
    void Begin(const TLogCaptionIndex&) override { ++Begun; }
    // Copies the batch and empties the caller's list, so a list handed over again brings no sample
    // twice.
    void Take(TObjLogList& Samples) override {
        Items.insert(Items.end(), Samples.Items.begin(), Samples.Items.end());
        Samples.Clear();
    }
};

// Only counts.
class TCount : public TCollect {
public:
    // The inherited Items shows whether samples were handed over in spite of this answer.
    bool KeepsSamples() const override { return false; }
};

// The sizes are asserted first because b is indexed up to the length of a. A failed ASSERT leaves
// only this function, and the caller goes on with its other checks.
void ExpectSameSamples(const std::vector<TObjLogItem>& a, const std::deque<TObjLogItem>& b,
                       const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(FieldBits(a[i]), FieldBits(b[i])) << what << ", sample " << i;
}

// Reads the file every way and compares: the list, a sink, and the plain line-by-line read.
void ExpectReadsAlike(const QString& path, bool session, int format, const char* what) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const TObjFileLogImport r(path, session, format);
    // Nothing below makes sense after a failed read, as the plain reader needs the column index
    // taken from r.
    ASSERT_TRUE(r.IsParsed) << what << ": " << r.GetError().toStdString();
    // Tabs apply only to format 1 outside a session. This has to match the separator WriteLog used
    // for the same layout.
    const TLineRead plain =
        ReadLineByLine(bytes, !session && format == 1 ? '\t' : ',', r.GetCaptionIndex());
    EXPECT_EQ(r.GetCountErrorImported(), plain.Rejected) << what;
    EXPECT_EQ(r.LastLineCut, plain.LastLineCut) << what;
    ExpectSameSamples(plain.Items, r.GetLogList().Items, what);

    TCollect sink;
    // With a sink the importer's own list must stay empty. Begin is expected once for the whole
    // file, however many batches Take receives.
    const TObjFileLogImport s(path, session, format, nullptr, &sink);
    EXPECT_EQ(sink.Begun, 1) << what;
    EXPECT_TRUE(s.GetLogList().Items.empty()) << what;
    EXPECT_EQ(s.GetCountErrorImported(), plain.Rejected) << what;
    ExpectSameSamples(sink.Items, r.GetLogList().Items, what);

    TCount counted;
    // No sample is kept in this mode, so their number comes from GetSampleCount. Rejected lines
    // and the cut flag must still agree with the plain read.
    const TObjFileLogImport c(path, session, format, nullptr, &counted);
    EXPECT_TRUE(counted.Items.empty()) << what;
    EXPECT_EQ(c.GetSampleCount(), plain.Items.size()) << what;
    EXPECT_EQ(c.GetCountErrorImported(), plain.Rejected) << what;
    EXPECT_EQ(c.LastLineCut, plain.LastLineCut) << what;
}

// Broken lines of every kind, spread over the data so that some fall on the pieces' bounds.
QByteArray Broken(std::mt19937& rng, char sep) {
    // The expected verdict on these lines is not fixed here: ReadLineByLine works it out. A new
    // kind can be added without changing a count elsewhere, as long as the remainder is raised
    // too.
    switch (rng() % 7) {
    case 0:
        return ""; // an empty line
    case 1:
        return QByteArray("12") + sep + "1"; // too few fields
    case 2:
        return QByteArray("x") + sep + "1" + sep; // not a number
    case 3:
        return QByteArray(3000, '7'); // one long field
    case 4:
        return QByteArray("1e") + sep + sep + sep; // a cut exponent
    case 5:
        return QByteArray(1, sep).repeated(60); // separators only
    default:
        return "\xCF\xF0\xE8"; // Windows-1251 text
    }
}

// Samples written Repeat times in a layout, with broken lines and every kind of line end among
// them; the last line cut mid-way when Cut.
QByteArray WriteLog(const std::vector<TObjLogItem>& samples, int repeat, TLogLayout layout,
                    const std::vector<int>& columns, unsigned seed, bool cut) {
    std::mt19937 rng(seed);
    const char sep = layout == TLogLayout::Icd ? '\t' : ',';
    QByteArray out;
    EXPECT_TRUE(EncodeCp1251(LogHeaderLine(layout, columns), out));
    const char* ends[] = {"\r\n", "\n", "\r"};
    // The seed also picks the header's line end. ExpectEveryLayoutReadsAlike passes 2 to 7, which
    // gives CR, CR LF, LF, CR, CR LF and LF in turn.
    out += ends[seed % 3];
    // Starts over with the first sample for each repeat: with 12000 samples and 6 repeats, row
    // 12000 is sample 0 again and 72000 rows are written.
    for (size_t i = 0; i < samples.size() * static_cast<size_t>(repeat); ++i) {
        AppendLogDataLine(out, samples[i % samples.size()], layout, columns);
        out += ends[rng() % 3];
        // About one row in 97 is followed by a broken line. An empty one can melt into its
        // neighbour: after a row ended by CR, an empty line ended by LF leaves CR LF in the file,
        // which is a single line end. That is why the number of rejected lines cannot be counted
        // here.
        if (rng() % 97 == 0) out += Broken(rng, sep) + ends[rng() % 3];
    }
    // Takes the closing line end and a few bytes before it. A row that ends in "99.5,0" and CR LF
    // is left ending in 9, one field short.
    if (cut) out.chop(7);
    return out;
}

std::vector<TObjLogItem> RandomSamples(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> real(-2000.0f, 2000.0f);
    std::vector<TObjLogItem> out;
    for (int k = 0; k < count; ++k) {
        TObjLogItem s(k * 10);
        for (const TLogColumn& c : LogColumns())
            std::visit(
                [&](auto member) {
                    using T = std::remove_reference_t<decltype(s.*member)>;
                    // The random divisor from 1 to 1000 spreads the floats over several
                    // magnitudes. Booleans need their own branch, because nearly every random
                    // number cast to bool would be true. Integers keep the low bits that fit their
                    // type, so 300 becomes 44 in an unsigned 8-bit field.
                    if constexpr (std::is_same_v<T, float>)
                        s.*member = real(rng) / static_cast<float>(1 + rng() % 1000);
                    else if constexpr (std::is_same_v<T, bool>)
                        s.*member = rng() % 2 != 0;
                    else
                        s.*member = static_cast<T>(rng());
                },
                c.Field);
        out.push_back(s);
    }
    return out;
}

// Every layout the tuner writes, each with every column, the last line whole or cut.
void ExpectEveryLayoutReadsAlike(const std::vector<TObjLogItem>& samples, const char* what) {
    QTemporaryDir dir;
    std::array<bool, kLogColumnCount> every;
    every.fill(true);
    // Layout must agree with Session and Format in each row, since the writer takes its separator
    // from the first and the reader from the other two. A tab log read with commas would fail on
    // its header.
    const struct {
        const char* Name;
        TLogLayout Layout;
        bool Session;
        int Format;
    } layouts[] = {
        {"session", TLogLayout::Session, true, 2},
        {"commas", TLogLayout::EcuEdit, false, 2},
        {"tabs", TLogLayout::Icd, false, 1},
    };
    unsigned seed = 1;
    for (const auto& l : layouts)
        for (bool cut : {false, true}) {
            // The session layout takes its own shorter list, and only the general layouts use the
            // array of switched-on columns.
            const std::vector<int> columns =
                l.Session ? SessionLogColumns() : GeneralLogColumns(every);
            const QString path = dir.filePath(QStringLiteral("x.log"));
            // The session's short lines repeated, so its data too spans several pieces.
            const int repeat = l.Session ? 6 : 1;
            ASSERT_TRUE(
                WriteBytes(path, WriteLog(samples, repeat, l.Layout, columns, ++seed, cut)));
            // The joined string is a temporary that lives until the call returns, so the pointer
            // is valid inside it but must not be kept.
            ExpectReadsAlike(path, l.Session, l.Format,
                             (std::string(what) + ", " + l.Name + (cut ? ", cut" : "")).c_str());
        }
}
} // namespace

// A field read straight from the line gives what ImportField gives, to the bit, in every kind
// of column, and ends where the field ends.
TEST(LogPieces, FieldsReadInOnePassAsImportField) {
    // Holds values on both sides of integer limits, such as 255 and 256 or 2147483647 and
    // 2147483648, with hex prefixes, half-written numbers and exponents without digits.
    // 3.4028236e38 lies just above the largest float. No expected result is listed, because
    // ImportField decides it for each column, so a new text needs only a new entry.
    const char* const texts[] = {"0",
                                 "1",
                                 "-1",
                                 "-0",
                                 "+7",
                                 "007",
                                 "255",
                                 "256",
                                 "-129",
                                 "65535",
                                 "65536",
                                 "123456789",
                                 "1234567890",
                                 "2147483647",
                                 "2147483648",
                                 "-2147483648",
                                 "-2147483649",
                                 "99999999999",
                                 "$FF",
                                 "0x1f",
                                 "0X",
                                 "$",
                                 "-$10",
                                 "1.5",
                                 "1,5",
                                 "-0.0",
                                 ".5",
                                 "5.",
                                 ".",
                                 "-",
                                 "-.",
                                 "",
                                 "1e3",
                                 "1.5E-2",
                                 "1e",
                                 "1e+",
                                 "12.345678901234",
                                 "1234567890123456",
                                 "0.1000000000000001",
                                 "3.4028236e38",
                                 "1..2",
                                 "1.2.3",
                                 "12a",
                                 "a",
                                 " 1",
                                 "1 ",
                                 "1\xCF",
                                 "0.703",
                                 "-12.5"};
    // Field number and column number are made the same, so table[c] is the slot for column c.
    TLogCaptionIndex every(kLogColumnCount);
    for (int c = 0; c < kLogColumnCount; ++c)
        every[static_cast<size_t>(c)] = c;
    const std::vector<TLogFieldSlot> table = LogFieldSlots(every);
    for (const char sep : {',', '\t'}) {
        const TLogFieldStops stops = LogFieldStops(sep);
        for (const char* text : texts) {
            if (std::strchr(text, sep)) continue; // two fields there
            // Covers what can follow a field: the end of the data, CR, LF, the separator, or a
            // comma. The 9 placed after it exposes an overrun: a reader that ignored the end of
            // "12" would take 129.
            for (const char* after : {"", "\r", "\n", sep == ',' ? "," : "\t", ","}) {
                // A comma in a tab-separated line is a decimal point, a part of the field.
                const QByteArray line = QByteArray(text) + after + "9";
                const QByteArray field = sep == '\t' && *after == ',' ? line : QByteArray(text);
                const std::string what = std::string("'") + text + "' + '" + after +
                                         "' separator " + std::to_string(int(sep));
                for (int c = 0; c < kLogColumnCount; ++c) {
                    // Both samples are new for each column, so a value left by an earlier one
                    // cannot hide a difference.
                    TObjLogItem expected;
                    TObjLogItem got;
                    const bool want = ImportField(expected, c, field.constData(),
                                                  field.constData() + field.size());
                    bool taken = false;
                    const char* b = line.constData();
                    // When nothing follows the text, the end pointer is set right behind it
                    // although the 9 is still in memory there. The reader has to obey the pointer,
                    // not the bytes.
                    const char* e =
                        ReadLogField(got, table[static_cast<size_t>(c)], b,
                                     *after ? b + line.size() : b + field.size(), stops, taken);
                    // The returned pointer rests on the byte that ended the field, not past it,
                    // and this must hold for a refused field as well.
                    ASSERT_EQ(e - b, field.size()) << what;
                    EXPECT_EQ(taken, want) << what << " column " << c;
                    // Only judged, for counting: the same verdict and end.
                    bool judged = false;
                    // The judging form takes a sample too, but what it leaves there is not
                    // compared.
                    TObjLogItem scratch;
                    EXPECT_EQ(ReadLogField<false>(scratch, table[static_cast<size_t>(c)], b,
                                                  *after ? b + line.size() : b + field.size(),
                                                  stops, judged),
                              e)
                        << what;
                    EXPECT_EQ(judged, want) << what << " column " << c;
                    // Compared for refused fields as well, so both readers must leave the same
                    // sample behind after a failure.
                    EXPECT_EQ(FieldBits(got), FieldBits(expected)) << what << " column " << c;
                }
            }
        }
    }
}

TEST(LogPieces, BoundsFallJustPastWholeLineEnds) {
    const QByteArray texts[] = {"",
                                "a",
                                "ab\r\ncd\ref\n\ngh",
                                "\r\n\r\n\r\r\n\n",
                                "x\r",
                                QByteArray("a\r\nb\rc\nd").repeated(50)};
    // Piece sizes run from one byte to one more than the text holds. The empty text still gets one
    // round, and its two bounds are the same pointer.
    for (const QByteArray& text : texts)
        for (qsizetype size = 1; size <= text.size() + 1; ++size) {
            const char* b = text.constData();
            const std::vector<const char*> bounds = CutAtLineEnds(b, b + text.size(), size);
            ASSERT_GE(bounds.size(), 2u);
            EXPECT_EQ(bounds.front(), b);
            EXPECT_EQ(bounds.back(), b + text.size());
            // Leaves out the first and last bounds, which are the ends of the text and need not
            // follow a line end.
            for (size_t i = 1; i + 1 < bounds.size(); ++i) {
                const char* at = bounds[i];
                EXPECT_GT(at, bounds[i - 1]);
                // In "ab\r\ncd" offset 4 is a proper bound, while offset 3 would part the CR from
                // its LF and hand the next piece an empty line. Reading at[0] works even at the
                // end of the text, where QByteArray keeps a zero byte.
                EXPECT_TRUE(at[-1] == '\n' || (at[-1] == '\r' && at[0] != '\n'))
                    << text.toStdString() << " size " << size << " bound " << (at - b);
            }
        }
}

TEST(LogPieces, DeliveredInOrderWithinTheLookAheadStoppedAndFailed) {
    constexpr size_t kCount = 200;
    for (unsigned threads : {1u, 2u, 5u}) {
        // Atomic because the work callback can read it on one thread while a delivery writes it on
        // another. The plain vector order has no lock, so it relies on deliveries coming one at a
        // time.
        std::atomic<size_t> delivered{0};
        std::atomic<size_t> farthest{0};
        std::vector<size_t> order;
        RunPiecesInOrder(
            kCount, threads, 3,
            [&](size_t i) {
                size_t f = farthest;
                while (i > f && !farthest.compare_exchange_weak(f, i)) {
                }
                // With a look-ahead of 3, a piece may lie at most three beyond the number
                // delivered: while none is delivered, piece 3 may be worked on but piece 4 may
                // not.
                EXPECT_LT(i, delivered + 3 + 1) << threads;
            },
            [&](size_t i) {
                order.push_back(i);
                // Raised before the callback returns, so a piece released by this delivery is
                // checked against the new count.
                delivered = i + 1;
                return true;
            });
        ASSERT_EQ(order.size(), kCount);
        for (size_t i = 0; i < kCount; ++i)
            EXPECT_EQ(order[i], i);

        // Stopped: nothing after the refusal.
        order.clear();
        RunPiecesInOrder(
            kCount, threads, kCount, [](size_t) {},
            [&](size_t i) {
                order.push_back(i);
                // Piece 9 is recorded first and then refused, which makes ten entries, 0 to 9. The
                // look-ahead spans all pieces here, so later ones may already have been worked on,
                // yet none may be delivered.
                return i < 9;
            });
        EXPECT_EQ(order.size(), 10u);

        // A failure in one piece reaches the caller; no piece after it is delivered.
        order.clear();
        EXPECT_THROW(RunPiecesInOrder(
                         kCount, threads, 4,
                         [](size_t i) {
                             // Pieces 0 to 49 must still be delivered, even if this one fails on
                             // its thread before they are done. Hence 50 entries and no entry for
                             // piece 50.
                             if (i == 50) throw std::runtime_error("piece 50");
                         },
                         [&](size_t i) {
                             order.push_back(i);
                             return true;
                         }),
                     std::runtime_error);
        EXPECT_EQ(order.size(), 50u);
    }
}

// Several megabytes of random samples, so the data spans many pieces.
TEST(LogPieces, GeneratedLogsReadInPiecesAsLineByLine) {
    // The sample seed is fixed, so a failure can be repeated with the same values.
    ExpectEveryLayoutReadsAlike(RandomSamples(12000, 3), "random");
}

// Samples decoded from live-data blocks recorded from real units.
TEST(LogPieces, RealBlocksReadInPiecesAsLineByLine) {
    ORVALIS_REQUIRE_REALDATA();
    const QDir traces(RealDataDir() + QStringLiteral("/traces"));
    std::vector<TBufLogItem> blocks;
    for (const QString& name : traces.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        QFile file(traces.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            // Other lines of a trace are passed over. The blank after 01 is part of the match, so
            // a trimmed line with nothing but these two bytes is left out.
            if (!line.startsWith("61 01 ")) continue;
            // Zeroed first, so a line with fewer bytes than the block leaves the rest at 0. One
            // with more bytes is cut off at the block's size.
            TBufLogItem block{};
            const QList<QByteArray> hex = line.split(' ');
            for (qsizetype i = 0; i < hex.size() && i < qsizetype(block.size()); ++i)
                block[static_cast<size_t>(i)] = static_cast<uint8_t>(hex[i].toUInt(nullptr, 16));
            blocks.push_back(block);
        }
    }
    // Must come before the loop below, where an empty list would mean a remainder by zero.
    ASSERT_GE(blocks.size(), 2u);
    std::vector<TObjLogItem> samples;
    // The blocks are used in turn until there are 15000 samples, each with its own second
    // argument.
    for (int k = 0; k < 15000; ++k)
        samples.emplace_back(blocks[static_cast<size_t>(k) % blocks.size()], k * 10);
    ExpectEveryLayoutReadsAlike(samples, "real");
}
