#include "TextCodec.h"
#include "ULogColumns.h"
#include "UObjFileLog.h"
#include "UObjFileLogImport.h"
#include "UObjRt.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <numeric>
#include <random>

namespace {
// Kept samples as the live road makes them: decoded from blocks, classified and judged.
TObjLogList LiveKept(size_t Count) {
    std::mt19937 rng(11);
    TObjLogList list;
    for (size_t k = 0; k < Count; ++k) {
        TBufLogItem block{};
        for (uint8_t& b : block)
            b = static_cast<uint8_t>(rng());
        TObjLogItem item(block, static_cast<int32_t>(k * 180));
        item.AdditIsSave = true;
        item.AdditRtNum = static_cast<uint8_t>(rng() % 6);
        item.AdditRtRpm = static_cast<uint16_t>(item.AdditRtNum / 16);
        item.AdditRtDros = static_cast<uint8_t>(item.AdditRtNum % 16);
        item.StudyEngine = item.StudyAlf = item.StudyFuel = true;
        list.AddItem(item);
    }
    return list;
}

QByteArray FileBytes(const QString& Name) {
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The samples the points keep, in point order, as a save takes them.
TSampleSource PointSamples(const TObjRtList& Points) {
    std::vector<TSampleStore> stores;
    for (const TObjRt& rt : Points.Items)
        stores.push_back(rt.LogList);
    return SnapshotOf(std::move(stores));
}

// The session log of these points, written as a save writes it.
QByteArray SessionText(const QString& Name, const TObjRtList& Points) {
    TObjFileLog log(Name, true);
    const TLogRewrite r = log.BeginRewrite(PointSamples(Points));
    qint64 size = 0;
    QString error;
    EXPECT_TRUE(WriteLogRewrite(r, &size, &error)) << error.toStdString();
    log.EndRewrite(r, true, size);
    return FileBytes(Name);
}

// Every column, in both general layouts.
QByteArray AllColumnLines(const TObjLogList& List) {
    std::vector<int> all(kLogColumnCount);
    std::iota(all.begin(), all.end(), 0);
    QByteArray out;
    for (const TObjLogItem& item : List.Items)
        for (TLogLayout layout : {TLogLayout::Icd, TLogLayout::EcuEdit}) {
            AppendLogDataLine(out, item, layout, all);
            out += '\n';
        }
    return out;
}

TObjLogList InPointOrder(const TObjRtList& Points) {
    TObjLogList list;
    for (const TObjRt& rt : Points.Items)
        for (const TObjLogItem& item : rt.LogList)
            list.AddItem(item);
    return list;
}
} // namespace

// Samples decoded live and samples read back from a session log go into the points' packed
// store and come out equal field by field, and every text made of them (the session log a save
// writes, general log lines with every column) is byte for byte what the items themselves give.
TEST(SampleStoreTexts, LiveAndSessionSamplesComeBackWithTheSameTexts) {
    QTemporaryDir dir;
    const TObjLogList live = LiveKept(3000);
    TObjRtList points{TObjCtpProgram()};
    points.ImportLogList(live, true);
    TObjLogList expected;
    for (int n = 0; n < kRtCount; ++n)
        for (const TObjLogItem& item : live.Items)
            if (item.AdditRtNum == n) expected.AddItem(item);
    const TObjLogList packed = InPointOrder(points);
    ASSERT_EQ(packed.Items, expected.Items);
    EXPECT_EQ(AllColumnLines(packed), AllColumnLines(expected));

    // The session log written from the packed points is the one written from the items.
    const QString fromStore = dir.filePath(QStringLiteral("store.log.sess"));
    const QString fromItems = dir.filePath(QStringLiteral("items.log.sess"));
    const QByteArray written = SessionText(fromStore, points);
    {
        TObjFileLog log(fromItems, true);
        ASSERT_TRUE(log.Rewrite({&expected}));
    }
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(written, FileBytes(fromItems));

    // Read back, the session's samples (their fields rounded by the text) pack and come back
    // as read, and the session they make is the same file again.
    const TObjFileLogImport reader(fromStore, true);
    ASSERT_TRUE(reader.IsParsed && reader.IsLoaded) << reader.GetError().toStdString();
    TObjRtList loaded{TObjCtpProgram()};
    loaded.ImportLogList(reader.GetLogList(), true);
    const TObjLogList read = InPointOrder(loaded);
    ASSERT_EQ(read.Items, reader.GetLogList().Items);
    EXPECT_EQ(AllColumnLines(read), AllColumnLines(reader.GetLogList()));
    EXPECT_EQ(SessionText(dir.filePath(QStringLiteral("again.log.sess")), loaded), written);
}
