#include "RegionalFormat.h"
#include "TestSupport.h"
#include "TextCodec.h"
#include "UCteExport.h"
#include "UTunerState.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// A point whose learned PCN is CtpPcn times one kept coefficient.
void LearnPcn(TObjRtList& points, uint8_t n, float pcn) {
    TObjRt& rt = points.GetByNum(n);
    rt.CtpPcn = 1.0f;
    TObjLogItem item;
    item.AdditIsSave = true;
    item.ItemKoef = pcn;
    rt.AddLogItem(item);
}

QString Value(const QStringList& lines, const QString& key) {
    for (const QString& l : lines)
        if (l.startsWith(key + u'=')) return l.mid(key.size() + 1);
    return QStringLiteral("<none>");
}
} // namespace

TEST(CteExport, SectionsAndOrder) {
    const TObjCtpProgram program;
    const TObjRtList points(program);
    const QStringList bcn = BuildCteLines(points, TCteTables::Bcn);
    ASSERT_EQ(bcn.size(), 258);
    EXPECT_EQ(bcn[0], QStringLiteral("[279E7F4E]"));
    EXPECT_EQ(bcn[1], QStringLiteral("Name=Базовое цикловое наполнение"));
    EXPECT_EQ(bcn[2], QStringLiteral("X1Z1=133"));
    EXPECT_EQ(bcn[3].left(5), QStringLiteral("X1Z2="));
    EXPECT_EQ(bcn[18], QStringLiteral("X2Z1=115"));
    EXPECT_EQ(bcn[257].left(7), QStringLiteral("X16Z16="));

    const QStringList pcn = BuildCteLines(points, TCteTables::Pcn);
    ASSERT_EQ(pcn.size(), 258);
    EXPECT_EQ(pcn[0], QStringLiteral("[454C2B1C]"));
    EXPECT_EQ(pcn[1], QStringLiteral("Name=Поправка циклового наполнения"));

    const QStringList both = BuildCteLines(points, TCteTables::Both);
    ASSERT_EQ(both.size(), 2 * 258 + 1);
    EXPECT_EQ(both.mid(0, 258), pcn);
    EXPECT_EQ(both[258], QString());
    EXPECT_EQ(both.mid(259), bcn);
}

TEST(CteExport, PcnIsTheSingleRoundedToEightDecimals) {
    const TObjCtpProgram program;
    TObjRtList points(program);
    LearnPcn(points, 0, 1.1015625f);
    LearnPcn(points, 1, 1.1f);
    LearnPcn(points, 2, 3.0f); // limited to 1.99209
    LearnPcn(points, 3, 1.0f);
    LearnPcn(points, 16, 0.5f);
    const QStringList lines = BuildCteLines(points, TCteTables::Pcn);
    EXPECT_EQ(Value(lines, QStringLiteral("X1Z1")), QStringLiteral("1,1015625"));
    EXPECT_EQ(Value(lines, QStringLiteral("X1Z2")), QStringLiteral("1,10000002"));
    EXPECT_EQ(Value(lines, QStringLiteral("X1Z3")), QStringLiteral("1,99208999"));
    EXPECT_EQ(Value(lines, QStringLiteral("X1Z4")), QStringLiteral("1"));
    EXPECT_EQ(Value(lines, QStringLiteral("X2Z1")), QStringLiteral("0,5"));

    SetRegional(TRegionalFormat::English());
    EXPECT_EQ(Value(BuildCteLines(points, TCteTables::Pcn), QStringLiteral("X1Z1")),
              QStringLiteral("1.1015625"));
    SetRegional(TRegionalFormat::Russian());
}

TEST(CteExport, ProposedNames) {
    EXPECT_EQ(ProposeCteFileName(QStringLiteral("/s/ab.c:d"), TCteTables::Pcn),
              QStringLiteral("PCN-ab_c_d"));
    EXPECT_EQ(ProposeCteFileName(QStringLiteral("/s/14_05_2013-12_30_05"), TCteTables::Both),
              QStringLiteral("PCN-BCN-14_05_2013-12_30_05"));
    EXPECT_EQ(ProposeCteFileName(QString(), TCteTables::Bcn), QStringLiteral("BCN-"));
    EXPECT_EQ(CteFolderOf(QStringLiteral("/tmp/x/out.cte")), QStringLiteral("/tmp/x"));
}

TEST(CteExport, FileIsWindows1251WithCrLf) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.cte"));
    ASSERT_TRUE(WriteBytes(path, "previous"));
    const TObjCtpProgram program;
    const TObjRtList points(program);
    ASSERT_TRUE(WriteCteFile(path, points, TCteTables::Both));
    const QByteArray bytes = ReadBytes(path);
    EXPECT_TRUE(bytes.startsWith("[454C2B1C]\r\nName=\xCF\xEE\xEF\xF0")); // "Попр" in 1251
    EXPECT_EQ(bytes.count("\r\n"), 517);
    EXPECT_EQ(bytes.count('\n'), 517);
    EXPECT_TRUE(bytes.contains("\r\n\r\n[279E7F4E]\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));

    QString error;
    EXPECT_FALSE(
        WriteCteFile(path + QStringLiteral("/nested.cte"), points, TCteTables::Pcn, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadBytes(path), bytes);
}

TEST(CteExport, ExportRemembersTheFolder) {
    QTemporaryDir dir;
    qputenv("ORVALIS_HOME", dir.path().toUtf8());
    TTunerState state(std::make_unique<TObjSettings>(QString(), false));
    const QString path = dir.filePath(QStringLiteral("PCN-x.cte"));
    ASSERT_TRUE(ExportCte(state, path, TCteTables::Pcn));
    EXPECT_EQ(state.GetSettings().Pathes.ExportCte, dir.path());
    EXPECT_EQ(BuildCteLines(state.GetRtList(), TCteTables::Pcn),
              SplitLines(DecodeText(ReadBytes(path))));
}

namespace {
// Points with learning of every kind: trusted (six close samples), a few samples, one sample
// far off, a PCN over its bound, a BCN over 680 and a firmware value of zero.
void LearnMixed(TObjRtList& points) {
    auto learn = [&](int n, int count, float air, float koef) {
        for (int k = 0; k < count; ++k) {
            TObjLogItem item;
            item.AdditIsSave = true;
            item.ItemFlowAirCycle = air + static_cast<float>(k % 2);
            item.ItemKoef = koef;
            points.GetByNum(static_cast<uint8_t>(n)).AddLogItem(item);
        }
    };
    learn(17, 6, 150, 1.07f);
    learn(18, 6, 90, 0.93f);
    learn(40, 2, 400, 1.3f);
    learn(41, 1, 700, 2.5f);
    points.GetByNum(60).CtpBcn = 0;
    points.GetByNum(60).CtpPcn = 0;
    learn(60, 6, 120, 1.1f);
}
} // namespace

TEST(CteExport, EveryPreparationOffIsThePlainFileByteForByte) {
    const TObjCtpProgram program;
    const TObjRtList fresh(program);
    TObjRtList mixed(program);
    LearnMixed(mixed);
    for (const TObjRtList* points : {&fresh, static_cast<const TObjRtList*>(&mixed)})
        for (TCteTables t : {TCteTables::Pcn, TCteTables::Bcn, TCteTables::Both})
            for (int minHit : {1, 5, 50})
                EXPECT_EQ(BuildCteLines(PrepareCte(*points, TPrepareOptions{}, minHit), t),
                          BuildCteLines(*points, t));
}

TEST(CteExport, ExportWritesThePreparedTablesAndRefusesBadOptions) {
    QTemporaryDir dir;
    TTunerState state(std::make_unique<TObjSettings>(QString(), false));
    LearnMixed(state.GetRtList());
    state.GetSettings().Prepare.TrustedOnly = true;
    state.GetSettings().Prepare.Limit = true;
    const QString path = dir.filePath(QStringLiteral("p.cte"));
    ASSERT_TRUE(ExportCte(state, path, TCteTables::Both));
    QString text;
    ASSERT_TRUE(ReadTextFile(path, text));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.mid(0, 517),
              BuildCteLines(PrepareCte(state.GetRtList(), state.GetSettings().Prepare, 5),
                            TCteTables::Both));
    // Point 40 (two samples) exports the firmware's BCN, point 17 its learned one.
    EXPECT_EQ(Value(lines.mid(259), QStringLiteral("X3Z9")),
              QString::number(state.GetRtList().GetByNum(40).CtpBcn));
    EXPECT_EQ(Value(lines.mid(259), QStringLiteral("X2Z2")),
              QString::number(state.GetRtList().GetByNum(17).GetBcnLog()));

    for (auto bad : {std::pair{0, 15}, std::pair{7, 15}, std::pair{1, 0}, std::pair{1, 101}}) {
        WriteBytes(path, "old");
        state.GetSettings().Prepare.FillRadius = bad.first;
        state.GetSettings().Prepare.LimitPercent = bad.second;
        QString error;
        EXPECT_FALSE(ExportCte(state, path, TCteTables::Both, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(ReadBytes(path), QByteArray("old"));
    }
}
