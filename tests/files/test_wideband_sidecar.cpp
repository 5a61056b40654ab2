#include "TestSupport.h"
#include "UObjFileLog.h"
#include "UObjFileLogImport.h"
#include "UWidebandSidecar.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
TObjLogItem Sample(uint32_t time, uint16_t rpm, TSampleWbState state, float lambda, bool used) {
    TObjLogItem item;
    item.AdditIsSave = true;
    item.CounterTime = time;
    item.ItemRPM = rpm;
    item.ItemFlowAirCycle = 100;
    item.WbState = static_cast<uint8_t>(state);
    item.WbLambda = lambda;
    item.StudyWideband = state == TSampleWbState::Valid;
    item.AdditWideband = used;
    return item;
}

std::vector<TObjLogItem> Drive() {
    return {Sample(100, 2000, TSampleWbState::Valid, 0.8734f, true),
            Sample(110, 2050, TSampleWbState::Warming, 0, false),
            Sample(120, 2100, TSampleWbState::None, 0, false)};
}

void Write(const QString& path, const std::vector<TObjLogItem>& items) {
    TObjFileLog log(path, true);
    for (const TObjLogItem& item : items)
        log.Add(item, false);
    ASSERT_TRUE(log.Flush());
}
} // namespace

// The log itself is the same bytes with or without a wideband; the readings come back from
// the file beside it to the very samples they belong to.
TEST(WidebandSidecar, KeepsTheLogAsItIsAndGivesEverySampleItsReadingBack) {
    QTemporaryDir dir;
    const QString with = dir.filePath(QStringLiteral("with.log.sess"));
    const QString without = dir.filePath(QStringLiteral("without.log.sess"));
    std::vector<TObjLogItem> plain = Drive();
    for (TObjLogItem& item : plain)
        item.WbState = 0, item.WbLambda = 0, item.StudyWideband = item.AdditWideband = false;
    Write(with, Drive());
    Write(without, plain);
    EXPECT_EQ(ReadBytes(with), ReadBytes(without));
    EXPECT_FALSE(QFile::exists(WidebandSidecarPath(without)));

    TObjFileLogImport reader(with, true);
    ASSERT_TRUE(reader.IsParsed);
    TWidebandMatcher::ApplyTo(with, reader.GetLogList());
    const auto& items = reader.GetLogList().Items;
    ASSERT_EQ(items.size(), 3u);
    const std::vector<TObjLogItem> drive = Drive();
    for (size_t k = 0; k < items.size(); ++k) {
        EXPECT_EQ(items[k].WbState, drive[k].WbState) << k;
        EXPECT_EQ(items[k].WbLambda, drive[k].WbLambda) << k; // bit for bit
        EXPECT_EQ(items[k].AdditWideband, drive[k].AdditWideband) << k;
    }
}

// A rewrite follows the samples: readings of samples that left go, and a log whose samples
// carry none loses its file beside.
TEST(WidebandSidecar, ARewriteFollowsTheSamples) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.log.sess"));
    Write(path, Drive());
    ASSERT_TRUE(QFile::exists(WidebandSidecarPath(path)));
    TObjFileLog log(path, true);
    TObjLogList kept;
    kept.AddItem(Drive()[0]);
    ASSERT_TRUE(log.Rewrite({&kept}));
    std::vector<TWidebandRow> rows;
    ASSERT_TRUE(ReadWidebandSidecar(path, &rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Key, WidebandSampleKey(Drive()[0]));
    TObjLogList none;
    none.AddItem(Drive()[2]);
    ASSERT_TRUE(log.Rewrite({&none}));
    EXPECT_FALSE(QFile::exists(WidebandSidecarPath(path)));
}

// A broken line (a crash cut it, a hand edit) is counted and skipped; the rows after it and a
// row whose log line is gone do not stop the rest from finding their samples.
TEST(WidebandSidecar, BrokenLinesAndMissingSamplesLoseOnlyThemselves) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("g.log"));
    TObjLogList list;
    for (uint16_t rpm : {2000, 2100})
        list.AddItem(Sample(0, rpm, TSampleWbState::None, 0, false));
    const auto key = [](uint16_t rpm) {
        return QByteArray::number(
            WidebandSampleKey(Sample(0, rpm, TSampleWbState::None, 0, false)));
    };
    QFile side(WidebandSidecarPath(path));
    ASSERT_TRUE(side.open(QIODevice::WriteOnly));
    side.write(key(2000) +
               ";1;0.9;1\r\n"
               "garbage\r\n" +
               key(2050) + ";1;0.91;1\r\n" +                        // its log line was lost
               key(2050) + ";9;0.9;0\r\n" +                         // no such state
               key(2100) + ";1;0.95;0\r\n" + key(2200) + ";1;0.9"); // cut off
    side.close();
    std::vector<TWidebandRow> rows;
    int broken = 0;
    ASSERT_TRUE(ReadWidebandSidecar(path, &rows, &broken));
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(broken, 3);
    TWidebandMatcher::ApplyTo(path, list);
    EXPECT_EQ(list.Items[0].WbLambda, 0.9f);
    EXPECT_TRUE(list.Items[0].AdditWideband);
    EXPECT_EQ(list.Items[1].WbLambda, 0.95f);
    EXPECT_FALSE(list.Items[1].AdditWideband);
}
