#include "ForeignFixture.h"
#include "RegionalFormat.h"
#include "TestSupport.h"
#include "TextCodec.h"
#include "UCteExport.h"
#include "UObjFileLogImport.h"
#include "UObjSessions.h"
#include "URelearn.h"
#include "URtNodeFit.h"
#include "USilentSessionView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
struct TRun {
    int Exit = -1;
    QString Out;
    QString Err;
    QJsonObject Json() const { return QJsonDocument::fromJson(Out.toUtf8()).object(); }
};

// The tool with an English system: decimal points, like TRegionalFormat::English().
TRun Cli(const QStringList& args, const QString& home) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("ORVALIS_HOME"), home);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVALIS_CLI), args);
    p.waitForFinished(60000);
    return TRun{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
}

// A general log of a warm, closed-loop cruise at 1800 rpm and 10 % throttle with a switching
// oxygen sensor; it has neither the mixture nor the engine-running column.
QByteArray CruiseLogBytes() {
    QStringList captions;
    for (int c : {0, 1, 4, 14, 18, 19, 20, 27, 28, 30, 34, 39, 40, 43, 44, 47, 48})
        captions << LogColumnCaption(c);
    QByteArray bytes = EncodeText(captions.join(u',')) + "\r\n";
    for (int i = 0; i < 40; ++i) {
        const int o2 = (i / 2) % 2;
        bytes += QStringLiteral("%1,0,0,90,10,12.5,1800,1.02,3.5,120.3,0,1,1,%2,%3,0,0\r\n")
                     .arg(i * 10)
                     .arg(o2)
                     .arg(1 - o2)
                     .toLatin1();
    }
    return bytes;
}

class FilesCliTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Path(const char* name) const { return Dir.filePath(QLatin1String(name)); }

    void SetUp() override {
        qputenv("ORVALIS_HOME", Dir.path().toUtf8());
        SetRegional(TRegionalFormat::English());
    }
    void TearDown() override { SetRegional(TRegionalFormat::Russian()); }

    // A saved session with learning in two points and an imported firmware name.
    QString MakeSession(TTunerState& state) {
        TSilentSessionView view;
        TObjSessions sessions(state, view);
        state.GetSettings().Session.LastName = Path("s");
        auto fw = std::make_unique<TObjCtpProgram>();
        fw->ProgName = QStringLiteral("fw.bin");
        state.UseImportedProgram(std::move(fw));
        state.SetSessionLog(std::make_unique<TObjFileLog>(Path("s.log.sess"), true));
        for (int i = 0; i < 6; ++i) {
            TObjLogItem item;
            item.AdditIsSave = true;
            item.AdditRtNum = i < 4 ? 17 : 200;
            item.ItemFlowAirCycle = 100.0f + i;
            item.ItemKoef = 1.05f;
            state.GetRtList().GetByNum(item.AdditRtNum).AddLogItem(item);
        }
        EXPECT_TRUE(sessions.SaveSession());
        return Path("s");
    }
};
} // namespace

TEST_F(FilesCliTest, ReadLog) {
    ASSERT_TRUE(WriteBytes(Path("a.log.sess"),
                           EncodeText(LogHeaderLine(TLogLayout::Session, SessionLogColumns())) +
                               "\r\n1,1,2,3,4,5,6,7,0\r\nbad\r\n2,0,2,3,4,5,6,7,1\r\n"));
    TRun r = Cli({QStringLiteral("read-log"), Path("a.log.sess"), QStringLiteral("--session")},
                 Dir.path());
    EXPECT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out, QStringLiteral("samples: 2\nrejected: 1\nerror: \n"));

    r = Cli({QStringLiteral("read-log"), Path("a.log.sess"), QStringLiteral("--format"),
             QStringLiteral("1"), QStringLiteral("--json")},
            Dir.path());
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Json().value(QStringLiteral("Error")).toString(),
              QStringLiteral("Не верный формат заголовка файла"));

    r = Cli({QStringLiteral("read-log"), Path("none.log"), QStringLiteral("--json")}, Dir.path());
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Json().value(QStringLiteral("Error")).toString(), QStringLiteral("Файл не найден"));
    EXPECT_FALSE(r.Json().value(QStringLiteral("IsLoaded")).toBool());

    EXPECT_EQ(Cli({QStringLiteral("read-log"), Path("a.log.sess"), QStringLiteral("--session"),
                   QStringLiteral("--format"), QStringLiteral("2")},
                  Dir.path())
                  .Exit,
              2);
    EXPECT_EQ(Cli({QStringLiteral("read-log")}, Dir.path()).Exit, 2);
}

TEST_F(FilesCliTest, SessionInfoAndExport) {
    TTunerState state(std::make_unique<TObjSettings>(QString(), false));
    const QString base = MakeSession(state);

    TRun r = Cli({QStringLiteral("session-info"), base + QStringLiteral(".ini.sess"),
                  QStringLiteral("--json")},
                 Dir.path());
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QJsonObject o = r.Json();
    EXPECT_TRUE(o.value(QStringLiteral("Imported")).toBool());
    EXPECT_EQ(o.value(QStringLiteral("Samples")).toInt(), 6);
    const QJsonArray points = o.value(QStringLiteral("Points")).toArray();
    ASSERT_EQ(points.size(), 256);
    EXPECT_EQ(points[17].toObject().value(QStringLiteral("HitCount")).toInt(), 4);
    EXPECT_EQ(points[17].toObject().value(QStringLiteral("GetBcnLog")).toInt(), 102);
    EXPECT_EQ(points[200].toObject().value(QStringLiteral("HitCount")).toInt(), 2);

    r = Cli({QStringLiteral("session-info"), base}, Dir.path());
    EXPECT_TRUE(r.Out.startsWith(QStringLiteral("firmware: fw.bin\n")));

    // The export equals what the export window writes from the same points.
    r = Cli({QStringLiteral("export-cte"), base, QStringLiteral("both"), Path("out.cte")},
            Dir.path());
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    ASSERT_TRUE(WriteCteFile(Path("expected.cte"), state.GetRtList(), TCteTables::Both));
    EXPECT_EQ(ReadBytes(Path("out.cte")), ReadBytes(Path("expected.cte")));

    // Compared with its own export as the truth, the session is off by nothing, and the
    // firmware by what the two learned points changed; too few samples to trust either.
    r = Cli({QStringLiteral("compare"), base, Path("expected.cte"), QStringLiteral("--json")},
            Dir.path());
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QJsonArray rows = r.Json().value(QStringLiteral("Rows")).toArray();
    ASSERT_EQ(rows.size(), 6); // PCN and BCN over trusted, learned and all points
    const int counts[3] = {0, 2, 256};
    for (int k = 0; k < 6; ++k) {
        const QJsonObject row = rows[k].toObject();
        EXPECT_EQ(row.value(QStringLiteral("Count")).toInt(), counts[k % 3]) << k;
        // PCN as written: 8 decimals of a Single.
        EXPECT_NEAR(row.value(QStringLiteral("Learned")).toObject().value("RmsPercent").toDouble(),
                    0, 1e-5)
            << k;
        EXPECT_EQ(row.value(QStringLiteral("Firmware")).toObject().value("RmsPercent").toDouble() >
                      0,
                  k % 3 != 0)
            << k;
    }

    r = Cli({QStringLiteral("export-cte"), Path("missing"), QStringLiteral("pcn"), Path("x.cte")},
            Dir.path());
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Не найден файл конфигурации сессии")));
    EXPECT_FALSE(QFile::exists(Path("x.cte")));
    EXPECT_EQ(
        Cli({QStringLiteral("export-cte"), base, QStringLiteral("all"), Path("x.cte")}, Dir.path())
            .Exit,
        2);
}

TEST_F(FilesCliTest, LearnFromAGeneralLog) {
    QByteArray bytes = CruiseLogBytes();
    bytes += "garbage line\r\n";
    ASSERT_TRUE(WriteBytes(Path("g.log"), bytes));

    TRun r = Cli(
        {QStringLiteral("learn"), QStringLiteral("--log"), Path("g.log"), QStringLiteral("--json")},
        Dir.path());
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QJsonObject o = r.Json();
    EXPECT_EQ(o.value(QStringLiteral("Samples")).toInt(), 40);
    EXPECT_EQ(o.value(QStringLiteral("Rejected")).toInt(), 1);
    // Stationarity needs four samples in a row in one point first.
    EXPECT_EQ(o.value(QStringLiteral("Kept")).toInt(), 36);
    const QStringList notes = o.value(QStringLiteral("Notes")).toVariant().toStringList();
    EXPECT_EQ(notes,
              (QStringList{QStringLiteral("condition \"Двигатель заведен\" counts as met: the log "
                                          "has no column \"Работа двигателя\""),
                           QStringLiteral("condition \"Смесь (ALF)\" counts as met: the log has "
                                          "no column \"Смесь (ALF)\"")}));
    int hits = 0;
    for (const QJsonValue& p : o.value(QStringLiteral("Points")).toArray())
        hits += p.toObject().value(QStringLiteral("HitCount")).toInt();
    EXPECT_EQ(hits, 36);

    // The window's re-learning on the same file and settings learns the same, counts included.
    {
        TTunerState state(std::make_unique<TObjSettings>(QString(), false));
        TRelearn run(state, Path("g.log"));
        ASSERT_TRUE(run.Run().Finished);
        ASSERT_TRUE(run.Commit());
        const QJsonArray points = o.value(QStringLiteral("Points")).toArray();
        ASSERT_EQ(points.size(), 256);
        uint32_t failedStan = 0;
        for (int n = 0; n < 256; ++n) {
            const QJsonObject p = points[n].toObject();
            const TObjRt& rt = state.GetRtList().Items[static_cast<size_t>(n)];
            EXPECT_EQ(p.value(QStringLiteral("HitCount")).toInt(), int(rt.GetHitCount())) << n;
            EXPECT_EQ(p.value(QStringLiteral("GetBcnLog")).toInt(), rt.GetBcnLog()) << n;
            EXPECT_EQ(p.value(QStringLiteral("Seen")).toInt(), int(rt.Counts.Seen)) << n;
            EXPECT_EQ(p.value(QStringLiteral("Kept")).toInt(), int(rt.Counts.Kept)) << n;
            const QJsonObject failed = p.value(QStringLiteral("Failed")).toObject();
            ASSERT_EQ(failed.size(), 9);
            for (size_t c = 0; c < 9; ++c)
                EXPECT_EQ(failed.value(QLatin1String(StudyConditions()[c].Key)).toInt(),
                          int(rt.Counts.Failed[c]))
                    << n << StudyConditions()[c].Key;
            failedStan += rt.Counts.Failed[1];
            EXPECT_EQ(p.value(QStringLiteral("Tier")).toString(), RtTierText(rt.GetTier(5)));
        }
        EXPECT_EQ(failedStan, 4u); // the first four samples in the point
    }

    r = Cli({QStringLiteral("learn"), QStringLiteral("--log"), Path("g.log"),
             QStringLiteral("--cte"), Path("g.cte")},
            Dir.path());
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_EQ(SplitLines(DecodeText(ReadBytes(Path("g.cte")))).size(), 517);
    // Prepared, the file is what the export window writes after the window's re-learning.
    r = Cli({QStringLiteral("learn"), QStringLiteral("--log"), Path("g.log"),
             QStringLiteral("--cte"), Path("p.cte"), QStringLiteral("--trusted-only"),
             QStringLiteral("--fill"), QStringLiteral("2"), QStringLiteral("--smooth"),
             QStringLiteral("--limit"), QStringLiteral("10")},
            Dir.path());
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    {
        TTunerState state(std::make_unique<TObjSettings>(QString(), false));
        TRelearn run(state, Path("g.log"));
        ASSERT_TRUE(run.Run().Finished);
        ASSERT_TRUE(run.Commit());
        state.GetSettings().Prepare = TPrepareOptions{true, true, 2, true, true, 10};
        ASSERT_TRUE(ExportCte(state, Path("w.cte"), TCteTables::Both));
        EXPECT_EQ(ReadBytes(Path("p.cte")), ReadBytes(Path("w.cte")));
        EXPECT_NE(ReadBytes(Path("p.cte")), ReadBytes(Path("g.cte")));
    }
    // Node fit: the same carried values in --cte (as the window writes them) and in --json's
    // points, their errors and tiers by the same rule.
    r = Cli({QStringLiteral("learn"), QStringLiteral("--log"), Path("g.log"),
             QStringLiteral("--node-fit"), QStringLiteral("--json"), QStringLiteral("--cte"),
             Path("n.cte")},
            Dir.path());
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    {
        // The window's re-learning, as above.
        TTunerState state(std::make_unique<TObjSettings>(QString(), false));
        TRelearn run(state, Path("g.log"));
        ASSERT_TRUE(run.Run().Finished && run.Commit());
        state.GetSettings().Prepare.NodeFit = true;
        ASSERT_TRUE(ExportCte(state, Path("nw.cte"), TCteTables::Both));
        EXPECT_EQ(ReadBytes(Path("n.cte")), ReadBytes(Path("nw.cte")));
        const TObjRtList fitted = NodeFitted(state.GetRtList());
        const QJsonArray points = r.Json().value(QStringLiteral("Points")).toArray();
        ASSERT_EQ(points.size(), 256);
        for (int n = 0; n < 256; ++n) {
            const QJsonObject p = points[n].toObject();
            const TObjRt& rt = fitted.Items[static_cast<size_t>(n)];
            EXPECT_EQ(p.value(QStringLiteral("GetBcnLog")).toInt(), rt.GetBcnLog()) << n;
            EXPECT_DOUBLE_EQ(p.value(QStringLiteral("SeBcn")).toDouble(), rt.SeBcn()) << n;
            EXPECT_EQ(p.value(QStringLiteral("Tier")).toString(), RtTierText(rt.GetTier(5))) << n;
        }
    }

    r = Cli({QStringLiteral("learn"), QStringLiteral("--log"), Path("g.log"),
             QStringLiteral("--format"), QStringLiteral("1")},
            Dir.path());
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("Не верный формат заголовка файла")));
}

TEST_F(FilesCliTest, ReadAndLearnFromAnotherProgramsLog) {
    const QString layout = QStringLiteral("Бортовой журнал (85 колонок, ;)");
    TRun r = Cli({QStringLiteral("read-log"), ForeignFixturePath(), QStringLiteral("--json")},
                 Dir.path());
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Json().value(QStringLiteral("Layout")).toString(), layout);
    EXPECT_EQ(r.Json().value(QStringLiteral("Samples")).toInt(), 14);
    EXPECT_EQ(r.Json().value(QStringLiteral("Rejected")).toInt(), 0);
    r = Cli({QStringLiteral("read-log"), ForeignFixturePath()}, Dir.path());
    EXPECT_EQ(r.Out, QStringLiteral("layout: %1\nsamples: 14\nrejected: 0\nerror: \n").arg(layout));

    // The same samples as the tuner's own general log with every column learn the same.
    const TObjFileLogImport fixture(ForeignFixturePath(), false);
    ASSERT_EQ(fixture.GetLogList().ItemCount(), 14);
    std::array<bool, kLogColumnCount> every;
    every.fill(true);
    const std::vector<int> columns = GeneralLogColumns(every);
    QString own = LogHeaderLine(TLogLayout::EcuEdit, columns) + QStringLiteral("\r\n");
    for (const TObjLogItem& item : fixture.GetLogList().Items)
        own += LogDataLine(item, TLogLayout::EcuEdit, columns) + QStringLiteral("\r\n");
    ASSERT_TRUE(WriteBytes(Path("own.log"), EncodeText(own)));

    auto learn = [this](const QString& log) {
        const TRun run =
            Cli({QStringLiteral("learn"), QStringLiteral("--log"), log, QStringLiteral("--json")},
                Dir.path());
        EXPECT_EQ(run.Exit, 0) << run.Err.toStdString();
        return run.Json();
    };
    const QJsonObject fromForeign = learn(ForeignFixturePath());
    const QJsonObject fromOwn = learn(Path("own.log"));
    EXPECT_EQ(fromForeign.value(QStringLiteral("Layout")).toString(), layout);
    EXPECT_EQ(fromOwn.value(QStringLiteral("Layout")).toString(), QString());
    for (const char* key : {"Samples", "Rejected", "Kept", "Notes", "Points"})
        EXPECT_EQ(fromForeign.value(QLatin1String(key)), fromOwn.value(QLatin1String(key))) << key;
    EXPECT_GT(fromForeign.value(QStringLiteral("Kept")).toInt(), 0);
    EXPECT_TRUE(fromForeign.value(QStringLiteral("Notes")).toArray().isEmpty());

    // A condition whose input the log lacks is named and counts as met.
    TForeignFixture noMixture;
    noMixture.Drop(QStringLiteral("Соотношение воздух/топливо"));
    ASSERT_TRUE(WriteBytes(Path("no_alf.csv"), noMixture.Bytes()));
    r = Cli({QStringLiteral("learn"), QStringLiteral("--log"), Path("no_alf.csv")}, Dir.path());
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QStringList lines = r.Out.split(u'\n');
    EXPECT_EQ(lines.mid(0, 3),
              (QStringList{QStringLiteral("layout: %1").arg(layout),
                           QStringLiteral("condition \"Смесь (ALF)\" counts as met: the log has "
                                          "no column \"Смесь (ALF)\""),
                           QStringLiteral("samples: 14")}));

    // An unknown layout fails with the captions that matched nothing.
    ASSERT_TRUE(WriteBytes(Path("weather.csv"), "Wind;Rain\n1;2\n"));
    r = Cli({QStringLiteral("learn"), QStringLiteral("--log"), Path("weather.csv")}, Dir.path());
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("\"Wind\", \"Rain\""))) << r.Err.toStdString();
}

TEST_F(FilesCliTest, ExportPreparesAsTheWindowDoes) {
    TTunerState state(std::make_unique<TObjSettings>(QString(), false));
    // Two trusted neighbours (six close samples each) beside the session's thin points.
    for (const uint8_t n : {uint8_t(100), uint8_t(101)})
        for (int k = 0; k < 6; ++k) {
            TObjLogItem item;
            item.AdditIsSave = true;
            item.AdditRtNum = n;
            item.ItemFlowAirCycle = (n == 100 ? 180.0f : 90.0f) + static_cast<float>(k % 2);
            item.ItemKoef = n == 100 ? 1.08f : 0.9f;
            state.GetRtList().GetByNum(n).AddLogItem(item);
        }
    const QString base = MakeSession(state);
    // The export window's write, from the session as the window loads it.
    TTunerState window(std::make_unique<TObjSettings>(QString(), false));
    TSilentSessionView view;
    TObjSessions sessions(window, view);
    const TSessionLoad load = sessions.LoadSession(SessionBaseOf(base));
    ASSERT_TRUE(load.Loaded) << load.Error.toStdString();

    const struct {
        QStringList Flags;
        TPrepareOptions Options;
    } cases[] = {
        {{}, TPrepareOptions{}},
        {{QStringLiteral("--trusted-only"), QStringLiteral("--fill"), QStringLiteral("1"),
          QStringLiteral("--smooth"), QStringLiteral("--limit"), QStringLiteral("15")},
         TPrepareOptions{true, true, 1, true, true, 15}},
        {{QStringLiteral("--fill"), QStringLiteral("3"), QStringLiteral("--limit"),
          QStringLiteral("4")},
         TPrepareOptions{false, true, 3, false, true, 4}},
        {{QStringLiteral("--smooth")}, TPrepareOptions{false, false, 1, true, false, 15}},
        {{QStringLiteral("--node-fit"), QStringLiteral("--trusted-only")},
         TPrepareOptions{true, false, 1, false, false, 15, true}},
    };
    for (const auto& c : cases) {
        window.GetSettings().Prepare = c.Options;
        ASSERT_TRUE(ExportCte(window, Path("window.cte"), TCteTables::Both));
        const TRun r = Cli(QStringList{QStringLiteral("export-cte"), base, QStringLiteral("both"),
                                       Path("cli.cte")} +
                               c.Flags,
                           Dir.path());
        ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
        EXPECT_EQ(ReadBytes(Path("cli.cte")), ReadBytes(Path("window.cte")))
            << c.Flags.join(u' ').toStdString();
    }

    // Bad values: a usage error and no file.
    for (const QStringList& bad : {QStringList{QStringLiteral("--fill"), QStringLiteral("7")},
                                   QStringList{QStringLiteral("--fill"), QStringLiteral("0")},
                                   QStringList{QStringLiteral("--limit"), QStringLiteral("0")},
                                   QStringList{QStringLiteral("--limit"), QStringLiteral("101")},
                                   QStringList{QStringLiteral("--limit"), QStringLiteral("5%")},
                                   QStringList{QStringLiteral("--fill")}}) {
        const TRun r = Cli(QStringList{QStringLiteral("export-cte"), base, QStringLiteral("pcn"),
                                       Path("bad.cte")} +
                               bad,
                           Dir.path());
        EXPECT_EQ(r.Exit, 2) << bad.join(u' ').toStdString();
        EXPECT_TRUE(r.Err.contains(bad.first())) << r.Err.toStdString();
        EXPECT_FALSE(QFile::exists(Path("bad.cte")));
    }
    const TRun learn = Cli({QStringLiteral("learn"), QStringLiteral("--log"), Path("none.log"),
                            QStringLiteral("--cte"), Path("bad.cte"), QStringLiteral("--fill"),
                            QStringLiteral("7")},
                           Dir.path());
    EXPECT_EQ(learn.Exit, 2);
    EXPECT_FALSE(QFile::exists(Path("bad.cte")));
}

// A session's locks: session-info shows them, and a re-learning into the session leaves a locked
// point as it was. Locks that cannot be read stop the re-learning and are named.
TEST_F(FilesCliTest, SessionLocksInInfoAndLearning) {
    QByteArray bytes = CruiseLogBytes();
    ASSERT_TRUE(WriteBytes(Path("g.log"), bytes));
    const auto hitsOf = [](const QJsonObject& o, int n) {
        return o.value(QStringLiteral("Points"))
            .toArray()[n]
            .toObject()
            .value(QStringLiteral("HitCount"))
            .toInt();
    };
    int cruise = -1;
    const TRun free = Cli(
        {QStringLiteral("learn"), QStringLiteral("--log"), Path("g.log"), QStringLiteral("--json")},
        Dir.path());
    for (int n = 0; n < 256; ++n)
        if (hitsOf(free.Json(), n) == 36) cruise = n;
    ASSERT_GE(cruise, 0);

    TTunerState state(std::make_unique<TObjSettings>(QString(), false));
    const QString base = MakeSession(state);
    state.SetLocked({cruise, 17}, true, QStringLiteral("блокировка РТ"));
    {
        TSilentSessionView view;
        TObjSessions sessions(state, view);
        ASSERT_TRUE(sessions.SaveSession());
    }
    TRun r = Cli({QStringLiteral("session-info"), base, QStringLiteral("--json")}, Dir.path());
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    const QJsonArray locks = r.Json().value(QStringLiteral("Locks")).toArray();
    ASSERT_EQ(locks.size(), 2);
    EXPECT_EQ(locks[0].toInt(), std::min(17, cruise));
    EXPECT_EQ(locks[1].toInt(), std::max(17, cruise));

    r = Cli({QStringLiteral("learn"), QStringLiteral("--log"), Path("g.log"),
             QStringLiteral("--session"), base, QStringLiteral("--json")},
            Dir.path());
    ASSERT_EQ(r.Exit, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Json().value(QStringLiteral("Kept")).toInt(), 0);
    EXPECT_EQ(hitsOf(r.Json(), cruise), 0);
    EXPECT_EQ(hitsOf(r.Json(), 17), 4); // the session's own samples
    EXPECT_EQ(hitsOf(r.Json(), 200), 2);

    ASSERT_TRUE(WriteBytes(base + QStringLiteral(".ini.sess"),
                           ReadBytes(base + QStringLiteral(".ini.sess"))
                               .replace("[RtLocks]\r\nPoints=", "[RtLocks]\r\nPoints=999,")));
    r = Cli({QStringLiteral("learn"), QStringLiteral("--log"), Path("g.log"),
             QStringLiteral("--session"), base},
            Dir.path());
    EXPECT_EQ(r.Exit, 1);
    EXPECT_TRUE(
        r.Err.contains(QStringLiteral("Раздел [RtLocks] поврежден: нет точки с номером 999")))
        << r.Err.toStdString();
    r = Cli({QStringLiteral("session-info"), base, QStringLiteral("--json")}, Dir.path());
    EXPECT_EQ(r.Exit, 0);
    EXPECT_TRUE(r.Json().value(QStringLiteral("Locks")).toArray().isEmpty());
    EXPECT_FALSE(r.Json().value(QStringLiteral("LockError")).toString().isEmpty());
}
