#include "TestSupport.h"
#include "UGridGeometry.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {
struct TRun {
    int Exit = -1;
    QByteArray Out;
    QByteArray Err;
    QJsonObject Json() const { return QJsonDocument::fromJson(Out).object(); }
};

TRun Cli(const QStringList& args, const QByteArray& input = QByteArray()) {
    QProcess p;
    p.start(QStringLiteral(ORVALIS_CLI), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return TRun{p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

const QStringList kCanned =
    QStringLiteral("61 01 79 92 12 c3 00 00 00 00 81 80 00 15 55 21 21 8c 14 00 "
                   "99 54 80 87 d3 01 6c 00 52 02 2d 00 ff ff 2b c8 51 01")
        .split(u' ');

// A warm, closed-loop sample at 2000 rpm, 30 % throttle, with the oxygen sensor state given.
QByteArray Cruise(bool o2) {
    return QStringLiteral("61 01 00 00 10 %1 00 00 00 00 82 80 1e 32 00 00 00 90 14 32 99 00 80 03 "
                          "00 00 00 00 2c 01 00 00 00 00 00 00 50\n")
        .arg(o2 ? QStringLiteral("80") : QStringLiteral("40"))
        .toLatin1();
}
} // namespace

TEST(Cli, DecodePrintsEveryFieldByName) {
    const TRun r = Cli(QStringList{QStringLiteral("decode"), QStringLiteral("--json")} + kCanned);
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QJsonObject o = r.Json();
    EXPECT_EQ(o.size(), 50);
    EXPECT_EQ(o.value("ItemRPM").toInt(), 850);
    EXPECT_DOUBLE_EQ(o.value("ItemVoltage").toDouble(), 12.85);
    EXPECT_TRUE(o.value("FlagEngine").toBool());

    const TRun text = Cli(QStringList{QStringLiteral("decode")} + kCanned);
    EXPECT_TRUE(text.Out.contains("ItemTWAT = 89\n"));
}

TEST(Cli, BadArgumentsAndBadInput) {
    const struct {
        QStringList args;
        int exit;
        const char* err;
    } cases[] = {
        {{}, 2, "Usage:"},
        {{"nonsense"}, 2, "unknown command"},
        {{"decode"}, 2, "Usage:"},
        {{"decode", "--bogus", "61"}, 2, "unknown option"},
        {{"decode", "61", "01", "zz"}, 1, "not a hex digit"},
        {{"decode", "62", "01"}, 1, "37 to 256 bytes"},
        {{"firmware"}, 2, "Usage:"},
        {{"firmware", "/no/such/file.bin"}, 1, "Файл не найден."},
        {{"learn", "--firmware"}, 2, "lacks its value"},
        {{"learn", "extra"}, 2, "unexpected argument"},
        {{"learn", "--config", "/no/such.ini"},
         1,
         "orvalis-cli learn: /no/such.ini (Файл не найден.)"},
        {{"learn", "--log", "/no/such.log", "--config", "/no/such.ini"}, 1, "Файл не найден."},
        {{"diag", "--config", "/no/such.ini"}, 1, "orvalis-cli diag: /no/such.ini"},
        {{"export-cte", "--config", "/no/such.ini", "s", "bcn", "o.cte"}, 1, "Файл не найден."},
    };
    for (const auto& c : cases) {
        const TRun r = Cli(c.args);
        EXPECT_EQ(r.Exit, c.exit) << c.args.join(' ').toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.Err).contains(QString::fromUtf8(c.err)))
            << c.args.join(' ').toStdString() << ": " << r.Err.toStdString();
    }
}

TEST(Cli, FirmwareRealImagesAndErrors) {
    ORVALIS_REQUIRE_REALDATA();
    const QString dir = RealDataDir() + QStringLiteral("firmware/");
    const TRun ok = Cli({QStringLiteral("firmware"), QStringLiteral("--json"),
                         dir + QStringLiteral("cmgt_dm_bir_olt__i205dm53.bir")});
    ASSERT_EQ(ok.Exit, 0);
    const QJsonObject o = ok.Json();
    EXPECT_EQ(o.value("ValueStepRPM").toInt(), 30);
    EXPECT_EQ(o.value("ValueRPM").toArray().at(15).toInt(), 7650);
    EXPECT_EQ(o.value("ValueBCN").toArray().size(), 256);

    const TRun packed = Cli({QStringLiteral("firmware"),
                             dir + QStringLiteral("cmgt_dm_bir_olt__j7es_packed_42058.bin")});
    EXPECT_EQ(packed.Exit, 1);
    EXPECT_EQ(
        QString::fromUtf8(packed.Err).trimmed(),
        QStringLiteral("Файл прошивки имеет не верный размер. Скорее всего он упакован CTP."));
}

TEST(Cli, LearnCarriesStateFromLineToLine) {
    QByteArray input;
    for (int k = 0; k < 8; ++k)
        input += Cruise(k % 2 == 0);
    TRun r = Cli({QStringLiteral("learn"), QStringLiteral("--json")}, input);
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    QJsonObject o = r.Json();
    const QJsonArray samples = o.value("Samples").toArray();
    ASSERT_EQ(samples.size(), 8);
    const int point = samples.at(0).toObject().value("AdditRtNum").toInt();
    EXPECT_EQ(point, RtNumOf(7, 9)); // 2000 rpm, 30 %
    // Stationarity needs four samples in a row after the first in the point.
    int firstKept = -1;
    for (int k = 0; k < samples.size(); ++k)
        if (samples.at(k).toObject().value("AdditIsSave").toBool() && firstKept < 0) firstKept = k;
    EXPECT_EQ(firstKept, 4);
    const QJsonObject rt = o.value("Points").toArray().at(point).toObject();
    EXPECT_EQ(rt.value("HitCount").toInt(), 4);
    EXPECT_EQ(rt.value("GetBcnLog").toInt(), 50); // 300 / 6
    // Why the other four were refused: stationarity every time, the oxygen sensor at the first
    // (no switch seen yet); nothing else, and nothing in other points.
    EXPECT_EQ(rt.value("Seen").toInt(), 8);
    EXPECT_EQ(rt.value("Kept").toInt(), 4);
    const QJsonObject failed = rt.value("Failed").toObject();
    EXPECT_EQ(failed.keys().size(), 9);
    int failures = 0;
    for (const QString& key : failed.keys())
        failures += failed.value(key).toInt();
    EXPECT_EQ(failed.value("StudyRpmDrosStan").toInt(), 4);
    EXPECT_EQ(failures, 4 + failed.value("StudyO2Stan").toInt());
    EXPECT_EQ(rt.value("Tier").toString(), QStringLiteral("мало данных")); // MinHit 5
    EXPECT_EQ(o.value("Points").toArray().at(0).toObject().value("Seen").toInt(), 0);

    // A config that switches stationarity off keeps every sample; a bad line is named.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("config.ini"));
    WriteBytes(config, "[Study]\r\nRpmDros.CycleCount=0\r\nO2.CountSwitch=0\r\n");
    r = Cli({QStringLiteral("learn"), QStringLiteral("--json"), QStringLiteral("--config"), config},
            input + "not hex\n");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.contains("line 9"));
    o = r.Json();
    EXPECT_EQ(o.value("Points").toArray().at(point).toObject().value("HitCount").toInt(), 8);
    EXPECT_EQ(o.value("Rejected").toInt(), 1);
}

namespace {
// Both tables as a .cte: every PCN 1 and BCN 100, but for the changes given.
QByteArray CteText(const std::map<QString, QString>& Changes, bool Pcn = true) {
    QStringList lines;
    for (const bool pcn : {true, false}) {
        if (pcn && !Pcn) continue;
        lines << (pcn ? QStringLiteral("[454C2B1C]") : QStringLiteral("[279E7F4E]"))
              << QStringLiteral("Name=x");
        for (int a = 1; a <= kGridSize; ++a)
            for (int b = 1; b <= kGridSize; ++b) {
                const QString key = (pcn ? QStringLiteral("P") : QStringLiteral("B")) +
                                    QStringLiteral("X%1Z%2").arg(a).arg(b);
                const auto c = Changes.find(key);
                lines << QStringLiteral("X%1Z%2=%3")
                             .arg(a)
                             .arg(b)
                             .arg(c != Changes.end() ? c->second
                                  : pcn              ? QStringLiteral("1")
                                                     : QStringLiteral("100"));
            }
        lines << QString();
    }
    return lines.join(QStringLiteral("\r\n")).toLatin1();
}

QString WriteFile(const QTemporaryDir& Dir, const char* Name, const QByteArray& Bytes) {
    const QString path = Dir.filePath(QString::fromLatin1(Name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
    return path;
}
} // namespace

// Learned tables against the truth: RMS % and the largest error, with its point; a truth that
// cannot be read is named with its line and nothing is compared.
TEST(Cli, CompareWithTheTruth) {
    QTemporaryDir dir;
    const QString truth = WriteFile(dir, "truth.cte", CteText({}));
    // Two PCN values 2 % off (one with a decimal comma), one BCN value 10 % under.
    const QString learned = WriteFile(
        dir, "learned.cte", CteText({{"PX1Z1", "1.02"}, {"PX2Z3", "0,98"}, {"BX16Z16", "90"}}));
    const TRun r = Cli({QStringLiteral("compare"), learned, truth, QStringLiteral("--json")});
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QJsonArray rows = r.Json().value("Rows").toArray();
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject pcn = rows[0].toObject(), bcn = rows[1].toObject();
    EXPECT_EQ(pcn.value("Table").toString(), QStringLiteral("PCN"));
    EXPECT_EQ(pcn.value("Count").toInt(), 256);
    EXPECT_NEAR(pcn.value("Learned").toObject().value("RmsPercent").toDouble(),
                std::sqrt(8.0 / 256), 1e-9);
    EXPECT_NEAR(bcn.value("Learned").toObject().value("LargestPercent").toDouble(), -10, 1e-9);
    EXPECT_EQ(bcn.value("Learned").toObject().value("LargestAt").toString(),
              QStringLiteral("X16Z16"));

    const struct {
        QByteArray Truth;
        const char* Err;
    } bad[] = {
        {CteText({}, false), "the PCN table lacks X1Z1"},
        {CteText({{"BX3Z4", "abc"}}), "not a value: abc"},
        {CteText({{"BX3Z4", "-5"}}), "not a value: -5"},
        {CteText({}) + "\r\nX1Z1=5\r\n", "X1Z1 given twice"},
        {"X1Z1=5\r\n", "a value before any section"},
        {"[454C2B1C]\r\nX17Z1=1\r\n", "no such point"},
    };
    for (const auto& b : bad) {
        const QString path = WriteFile(dir, "bad.cte", b.Truth);
        const TRun e = Cli({QStringLiteral("compare"), learned, path});
        EXPECT_EQ(e.Exit, 1) << b.Err;
        EXPECT_TRUE(e.Err.contains(b.Err)) << e.Err.toStdString();
        EXPECT_TRUE(e.Out.isEmpty()) << b.Err;
    }
    const TRun missing = Cli({QStringLiteral("compare"), learned, dir.filePath("none.cte")});
    EXPECT_EQ(missing.Exit, 1);
    EXPECT_TRUE(missing.Err.contains("none.cte"));
    EXPECT_EQ(Cli({QStringLiteral("compare"), learned}).Exit, 2);
}
