#include "MapTestSupport.h"

#include "TestSupport.h"
#include "UMapBatch.h"
#include "UMapFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct TBatchRun {
    int Code = -1;
    QString Out;
    QString Err;
};

TBatchRun Batch(const QStringList& args) {
    TBatchRun run;
    QTextStream out(&run.Out);
    QTextStream err(&run.Err);
    run.Code = RunMapBatch(args, out, err);
    return run;
}
} // namespace

TEST(MapBatch, ImportsThenShowsAsTextAndJson) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("ini.ovm"));
    TBatchRun run =
        Batch({QStringLiteral("--import-ini"), MapFixture(QStringLiteral("map_cp1251.ini")),
               QStringLiteral("-o"), out});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    TCalibrationList list;
    ASSERT_TRUE(LoadMap(out, list));
    EXPECT_EQ(list.Items.size(), 5u);

    run = Batch({QStringLiteral("--show"), out});
    ASSERT_EQ(run.Code, 0);
    const QStringList lines = run.Out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Имя\tId\tIdCtp")));
    EXPECT_EQ(lines[4].section(u'\t', 0, 1), QStringLiteral("Шаг квантования GBC\t23"));
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("\t-4,25\t1\t341,13")));

    run = Batch({QStringLiteral("--show"), out, QStringLiteral("--json")});
    ASSERT_EQ(run.Code, 0);
    const QJsonArray items = QJsonDocument::fromJson(run.Out.toUtf8()).array();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[1].toObject().value(QStringLiteral("Name")).toString(),
              QStringLiteral("Поправка циклового наполнения (ДМРВ)"));
    EXPECT_EQ(items[3].toObject().value(QStringLiteral("CoefRevMyl")).toDouble(), 341.13);
}

TEST(MapBatch, XmlImportRefusesWhatTheWindowWouldNotSave) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("xml.ovm"));
    // Both alternatives of the correction row give two Id 2 descriptions.
    TBatchRun run = Batch({QStringLiteral("--import-xml"),
                           MapFixture(QStringLiteral("map_utf8.xml")), QStringLiteral("-o"), out});
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("Не могу определить address")));
    EXPECT_TRUE(run.Err.contains(QStringLiteral("одинаковым Id (2)")));
    EXPECT_FALSE(QFile::exists(out));

    const QString bad = dir.filePath(QStringLiteral("bad.xml"));
    ASSERT_TRUE(WriteBytes(bad, "<Kestrovandel>\n<x>\n"));
    run = Batch({QStringLiteral("--import-xml"), bad, QStringLiteral("-o"), out});
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("строка"))) << run.Err.toStdString();

    ASSERT_TRUE(WriteBytes(bad, "<Other/>"));
    run = Batch({QStringLiteral("--import-xml"), bad, QStringLiteral("-o"), out});
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("Не найден корень XML")));
    EXPECT_FALSE(QFile::exists(out));
}

TEST(MapBatch, BadArgumentsGiveUsageAndExitTwo) {
    const QList<QStringList> cases = {
        {QStringLiteral("--import-xml")},
        {QStringLiteral("--import-xml"), QStringLiteral("a.xml")},
        {QStringLiteral("--import-ini"), QStringLiteral("a.ini"), QStringLiteral("-o")},
        {QStringLiteral("--show"), QStringLiteral("a.ovm"), QStringLiteral("-o"),
         QStringLiteral("b")},
        {QStringLiteral("--show"), QStringLiteral("a"), QStringLiteral("--import-ini"),
         QStringLiteral("b")},
        {QStringLiteral("--import-ini"), QStringLiteral("a"), QStringLiteral("-o"),
         QStringLiteral("b"), QStringLiteral("--json")},
        {QStringLiteral("--frobnicate")},
        {QStringLiteral("-o"), QStringLiteral("x")},
    };
    for (const QStringList& args : cases) {
        const TBatchRun run = Batch(args);
        EXPECT_EQ(run.Code, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(run.Err.contains(QStringLiteral("usage:"))) << args.join(u' ').toStdString();
    }
    EXPECT_EQ(Batch({QStringLiteral("--help")}).Code, 0);
    const TBatchRun missing = Batch({QStringLiteral("--show"), QStringLiteral("/nonexistent.ovm")});
    EXPECT_EQ(missing.Code, 1);
    EXPECT_FALSE(missing.Err.isEmpty());
}

TEST(MapBatch, ProgramRunsWithoutADisplay) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("o.ovm"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("ORVALIS_HOME"), dir.path());

    const auto run = [&](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ORVAMAP_BINARY), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError()));
    };
    auto [code, err] =
        run({QStringLiteral("--import-ini"), MapFixture(QStringLiteral("map_utf8_bom.ini")),
             QStringLiteral("-o"), out});
    EXPECT_EQ(code, 0) << err.toStdString();
    EXPECT_TRUE(QFile::exists(out));
    std::tie(code, err) = run({QStringLiteral("--show")});
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(err.contains(QStringLiteral("usage:")));
}
