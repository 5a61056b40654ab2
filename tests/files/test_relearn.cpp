// Re-learning from a recorded log: all or nothing, the same road as a live sample, the
// outcome reported; and the CSV of all tables.
#include "IniFile.h"
#include "RegionalFormat.h"
#include "TestSupport.h"
#include "TextCodec.h"
#include "UGridGeometry.h"
#include "UObjSessions.h"
#include "URelearn.h"
#include "URelearnMessage.h"
#include "URtCsvExport.h"
#include "USilentSessionView.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A drive: a warm cruise at 2000 rpm and 30 % throttle with a switching oxygen sensor, then a
// cold stretch at 3000 rpm with a lean mixture.
std::vector<TObjLogItem> Drive(int cruise, int cold) {
    std::vector<TObjLogItem> items;
    for (int k = 0; k < cruise + cold; ++k) {
        TObjLogItem s;
        const bool warm = k < cruise;
        s.CounterTime = static_cast<uint32_t>(k * 10);
        s.ItemRPM = warm ? 2000 : 3000;
        s.ItemDros = 30;
        s.ItemTWAT = warm ? 90 : 20;
        s.ItemALF = warm ? 14.7f : 15.2f;
        s.ItemKoef = 1.0f + 0.01f * static_cast<float>(k % 3);
        s.ItemFlowAirCycle = 180.0f + static_cast<float>(k % 5);
        s.FlagEngine = s.FlagO2Start = s.FlagO2Zone = true;
        s.FlagO2Status = (k / 2) % 2 != 0;
        s.FlagO2LastStatus = !s.FlagO2Status;
        items.push_back(s);
    }
    return items;
}

QByteArray GeneralLog(const std::vector<TObjLogItem>& items, TLogLayout layout,
                      const QByteArray& extra = QByteArray()) {
    std::array<bool, kLogColumnCount> every;
    every.fill(true);
    const std::vector<int> columns = GeneralLogColumns(every);
    QString text = LogHeaderLine(layout, columns) + QStringLiteral("\r\n");
    for (const TObjLogItem& s : items)
        text += LogDataLine(s, layout, columns) + QStringLiteral("\r\n");
    return EncodeText(text) + extra;
}

// The point the cruise of Drive() falls into.
int CruisePoint() {
    TObjLogItem s = Drive(1, 0)[0];
    TObjStudy::ReadMessageParseRT(s, TObjCtpProgram());
    return s.AdditRtNum;
}

class Relearn : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TTunerState> State;

    void SetUp() override {
        qputenv("ORVALIS_HOME", Dir.path().toUtf8());
        State = std::make_unique<TTunerState>(std::make_unique<TObjSettings>(QString(), false));
        State->GetSettings().Log.AutoSave = false;
    }
    QString Path(const char* name) const { return Dir.filePath(QLatin1String(name)); }

    struct TPointState {
        uint32_t Hits;
        uint16_t Bcn;
        TRtCounts Counts;
        bool operator==(const TPointState&) const = default;
    };
    // The samples through the live road of a tuner of their own.
    static std::unique_ptr<TTunerState> LearnedLive(const std::vector<TObjLogItem>& drive) {
        auto live = std::make_unique<TTunerState>(std::make_unique<TObjSettings>(QString(), false));
        live->GetSettings().Log.AutoSave = false;
        TObjStudy study;
        for (TObjLogItem s : drive)
            live->ProcessLogItem(s, study);
        return live;
    }
    // Every point learned as the same point of Other.
    void ExpectPointsAsIn(const TTunerState& Other) const {
        for (int n = 0; n < kRtCount; ++n) {
            const TObjRt& a = State->GetRtList().Items[static_cast<size_t>(n)];
            const TObjRt& b = Other.GetRtList().Items[static_cast<size_t>(n)];
            EXPECT_EQ(a.GetHitCount(), b.GetHitCount()) << n;
            EXPECT_EQ(a.GetBcnLog(), b.GetBcnLog()) << n;
            EXPECT_EQ(a.Counts, b.Counts) << n;
        }
    }
    std::vector<TPointState> Points() const {
        std::vector<TPointState> out;
        for (const TObjRt& rt : State->GetRtList().Items)
            out.push_back({rt.GetHitCount(), rt.GetBcnLog(), rt.Counts});
        return out;
    }
};
} // namespace

TEST_F(Relearn, LearnsLikeTheLiveRoadAndReportsTheOutcome) {
    const auto drive = Drive(40, 12);
    ASSERT_TRUE(WriteBytes(Path("g.log"),
                           GeneralLog(drive, TLogLayout::EcuEdit, "garbage line\r\n1,2\r\n")));
    // The same samples live, for comparison.
    const auto live = LearnedLive(drive);

    TRelearn run(*State, Path("g.log"));
    std::vector<double> progress;
    const TRelearnResult& r = run.Run([&](double p) {
        progress.push_back(p);
        return true;
    });
    ASSERT_TRUE(r.Finished) << r.Error.toStdString();
    EXPECT_EQ(r.Read, 52u);
    EXPECT_EQ(r.BadLines, 2u);
    EXPECT_EQ(r.Kept + r.Refused, 52u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Nothing changes before Commit, and Commit works once.
    EXPECT_EQ(State->GetRtList().GetByNum(static_cast<uint8_t>(CruisePoint())).GetHitCount(), 0u);
    ASSERT_TRUE(run.Commit());
    EXPECT_FALSE(run.Commit());
    ExpectPointsAsIn(*live);
    EXPECT_EQ(r.Kept, 36u); // the cruise after four samples of stationarity; none of the cold
    // The cold stretch fails the coolant and the mixture; its first samples stationarity too.
    ASSERT_EQ(r.Reasons.size(), 3u);
    EXPECT_EQ(StudyConditions()[static_cast<size_t>(r.Reasons[0].Condition)].Key,
              std::string("StudyAlf"));
    EXPECT_EQ(r.Reasons[0].Count, 12u);
    EXPECT_EQ(r.Reasons[1].Count, 12u);
    EXPECT_EQ(r.Reasons[2].Count, 8u); // stationarity: 4 at each start
    EXPECT_EQ(RelearnMessage(r),
              QStringLiteral("Обучение по логу \"g.log\" завершено\r"
                             "Прочитано записей: 52, пропущено нечитаемых строк: 2\r"
                             "Записано в РТ: 36, отброшено: 16\r"
                             "Чаще всего не проходили: Смесь (ALF) (12), Температура "
                             "двигателя (12), Станц. RPM/Дроссель (8)"));
}

// A log of many pieces learns as the live road does, the learning state carried from piece to
// piece; what the window's thread changes once the run has started (a setting, a lock) does not
// reach the run, which judges on another thread.
TEST_F(Relearn, ManyPiecesLearnAsLiveUnderWhatWasInForceAtTheStart) {
    const auto drive = Drive(24000, 6000);
    ASSERT_TRUE(WriteBytes(Path("long.log"), GeneralLog(drive, TLogLayout::EcuEdit)));
    ASSERT_GT(QFileInfo(Path("long.log")).size(), 2 << 20); // several pieces
    const auto live = LearnedLive(drive);

    TRelearn run(*State, Path("long.log"));
    State->GetSettings().Study.Twat = 10; // the cold stretch would pass
    State->SetLocked({CruisePoint()}, true, QStringLiteral("lock"));
    const TRelearnResult& r = run.Run();
    ASSERT_TRUE(r.Finished) << r.Error.toStdString();
    EXPECT_EQ(r.Read, 30000u);
    EXPECT_EQ(r.BadLines, 0u);
    ASSERT_TRUE(run.Commit());
    ExpectPointsAsIn(*live);
    EXPECT_GT(State->GetRtList().Items[static_cast<size_t>(CruisePoint())].GetHitCount(), 0u);
}

TEST_F(Relearn, CancelAndBadFilesChangeNothing) {
    // Some learning to keep: one earlier run committed.
    ASSERT_TRUE(WriteBytes(Path("g.log"), GeneralLog(Drive(30, 0), TLogLayout::EcuEdit)));
    {
        TRelearn first(*State, Path("g.log"));
        first.Run();
        ASSERT_TRUE(first.Commit());
    }
    const auto before = Points();
    ASSERT_GT(before[static_cast<size_t>(CruisePoint())].Hits, 0u);

    // Cancelled while reading, and while replaying a longer log in small slices.
    ASSERT_TRUE(WriteBytes(Path("long.log"), GeneralLog(Drive(60000, 0), TLogLayout::EcuEdit)));
    for (bool replaying : {false, true}) {
        TRelearn run(*State, Path("long.log"));
        while (replaying && run.Progress() <= 0.5)
            run.Step(0); // one slice of the replay once the reading is done
        run.Cancel();
        EXPECT_FALSE(run.Step(10));
        EXPECT_TRUE(run.Result().Cancelled);
        EXPECT_FALSE(run.Commit());
        EXPECT_EQ(Points(), before) << replaying;
    }
    {
        TRelearn run(*State, Path("long.log"));
        EXPECT_FALSE(run.Run([](double) { return false; }).Finished);
        EXPECT_FALSE(run.Commit());
        EXPECT_EQ(Points(), before);
    }

    // Files that are not logs: a clear error, nothing learned, nothing lost.
    ASSERT_TRUE(WriteBytes(Path("weather.csv"), "Wind;Rain\n1;2\n"));
    QByteArray blob;
    for (int k = 0; k < 4096; ++k)
        blob += static_cast<char>(k * 37 % 256);
    ASSERT_TRUE(WriteBytes(Path("blob.bin"), blob));
    ASSERT_TRUE(WriteBytes(Path("empty.log"), ""));
    QByteArray cut = GeneralLog(Drive(5, 0), TLogLayout::EcuEdit);
    cut.truncate(cut.indexOf('\n') + 1); // the header alone, the drive lost
    ASSERT_TRUE(WriteBytes(Path("cut.log"), cut));
    const struct {
        const char* File;
        const char* Error;
    } cases[] = {
        {"weather.csv", "\"Wind\", \"Rain\""},
        {"blob.bin", ""},
        {"empty.log", "Файл пуст"},
        {"cut.log", "Файл пуст"},
        {"missing.log", "Файл не найден"},
    };
    for (const auto& c : cases) {
        TRelearn run(*State, Path(c.File));
        const TRelearnResult& r = run.Run();
        EXPECT_FALSE(r.Finished) << c.File;
        EXPECT_FALSE(r.Error.isEmpty()) << c.File;
        EXPECT_TRUE(r.Error.contains(QString::fromUtf8(c.Error)))
            << c.File << ": " << r.Error.toStdString();
        EXPECT_TRUE(RelearnMessage(r).startsWith(
            QStringLiteral("Не удалось прочитать лог \"%1\".\rОшибка: ")
                .arg(QLatin1String(c.File))))
            << RelearnMessage(r).toStdString();
        EXPECT_FALSE(run.Commit());
        EXPECT_EQ(Points(), before) << c.File;
    }
}

TEST_F(Relearn, TabLogsSessionLogsAndLogsWithoutSomeInputs) {
    const auto drive = Drive(20, 0);
    // A tab log while the setting says commas: the other layout is tried.
    ASSERT_TRUE(WriteBytes(Path("tab.log"), GeneralLog(drive, TLogLayout::Icd)));
    {
        TRelearn run(*State, Path("tab.log"));
        ASSERT_TRUE(run.Run().Finished) << run.Result().Error.toStdString();
        EXPECT_EQ(run.Result().Read, 20u);
        EXPECT_EQ(run.Result().Kept, 16u);
    }

    // A session log: its samples judged again under the current settings.
    TSilentSessionView view;
    TObjSessions sessions(*State, view);
    State->GetSettings().Session.LastName = Path("s");
    State->SetSessionLog(std::make_unique<TObjFileLog>(Path("s.log.sess"), true));
    TObjStudy study;
    for (TObjLogItem s : drive)
        State->ProcessLogItem(s, study);
    ASSERT_TRUE(sessions.SaveSession());
    State->SetSessionLog(nullptr);
    State->GetSettings().Control.StanRpmDros = false;
    {
        TRelearn run(*State, Path("s.log.sess"));
        const TRelearnResult& r = run.Run();
        ASSERT_TRUE(r.Finished) << r.Error.toStdString();
        EXPECT_TRUE(r.SessionLog);
        EXPECT_EQ(r.Read, 16u);
        EXPECT_EQ(r.Kept, 16u); // stationarity switched off now
    }

    // A log without the mixture column: that condition counts as met, and the message says so.
    std::array<bool, kLogColumnCount> some;
    some.fill(true);
    some[26] = false;
    const std::vector<int> columns = GeneralLogColumns(some);
    QString text = LogHeaderLine(TLogLayout::EcuEdit, columns) + QStringLiteral("\r\n");
    for (TObjLogItem s : Drive(0, 10)) {
        s.ItemTWAT = 90;
        text += LogDataLine(s, TLogLayout::EcuEdit, columns) + QStringLiteral("\r\n");
    }
    ASSERT_TRUE(WriteBytes(Path("no_alf.log"), EncodeText(text)));
    TRelearn run(*State, Path("no_alf.log"));
    const TRelearnResult& r = run.Run();
    ASSERT_TRUE(r.Finished) << r.Error.toStdString();
    EXPECT_EQ(r.Kept, 9u); // the first sample has seen no switch of the oxygen sensor yet
    ASSERT_EQ(r.Unjudged.size(), 1u);
    EXPECT_TRUE(RelearnMessage(r).endsWith(QStringLiteral(
        "Условие \"Смесь (ALF)\" считается выполненным: в логе нет колонки \"Смесь (ALF)\"")))
        << RelearnMessage(r).toStdString();
}

TEST_F(Relearn, PurgeTailIsTimedByTheLogsClock) {
    // A purge for the first second of a cruise, then the purge tail held 2 s.
    auto drive = Drive(60, 0);
    for (size_t k = 0; k < 10; ++k)
        drive[k].FlagAdsorber = true;
    std::array<bool, kLogColumnCount> untimed;
    untimed.fill(true);
    untimed[0] = false;
    const std::vector<int> columns = GeneralLogColumns(untimed);
    QString text = LogHeaderLine(TLogLayout::EcuEdit, columns) + QStringLiteral("\r\n");
    for (const TObjLogItem& s : drive)
        text += LogDataLine(s, TLogLayout::EcuEdit, columns) + QStringLiteral("\r\n");
    ASSERT_TRUE(WriteBytes(Path("timed.log"), GeneralLog(drive, TLogLayout::EcuEdit)));
    ASSERT_TRUE(WriteBytes(Path("untimed.log"), EncodeText(text)));

    auto kept = [this](const char* log, int32_t tail) {
        State->GetSettings().Study.AdsorberTail = tail;
        TRelearn run(*State, Path(log));
        const TRelearnResult& r = run.Run();
        EXPECT_TRUE(r.Finished) << r.Error.toStdString();
        return r.Kept;
    };
    const auto plain = kept("timed.log", 0);
    EXPECT_EQ(kept("timed.log", 2), plain - 19); // 0.1-1.9 s after the last purge sample
    // Without a clock the tail cannot be timed: the purge flag alone decides.
    EXPECT_EQ(kept("untimed.log", 2), plain);
}

TEST_F(Relearn, CsvOfAllTables) {
    SetRegional(TRegionalFormat::Russian()); // decimal points in the file all the same
    ASSERT_TRUE(WriteBytes(Path("g.log"), GeneralLog(Drive(40, 12), TLogLayout::EcuEdit)));
    TRelearn run(*State, Path("g.log"));
    run.Run();
    ASSERT_TRUE(run.Commit());

    const QByteArray bytes = RtTablesCsv(State->GetRtList(), 5);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 258); // header, 256 points, the empty text after the last line end
    EXPECT_TRUE(lines.last().isEmpty());
    const QStringList header = lines[0].split(u',');
    EXPECT_EQ(header.size(), 13 + 9 + 7);
    EXPECT_EQ(header.mid(0, 4),
              (QStringList{QStringLiteral("РТ"), QStringLiteral("Обороты"),
                           QStringLiteral("Дроссель"), QStringLiteral("Попаданий")}));
    for (int n = 0; n < kRtCount; ++n) {
        const QStringList row = lines[n + 1].split(u',');
        ASSERT_EQ(row.size(), header.size()) << n;
        EXPECT_EQ(row[0].toInt(), n);
    }
    const int cruise = CruisePoint();
    const TObjRt& rt = State->GetRtList().GetByNum(static_cast<uint8_t>(cruise));
    const QStringList row = lines[cruise + 1].split(u',');
    EXPECT_EQ(row[1], QString::number(rt.RtRpm));
    EXPECT_EQ(row[2], QString::number(rt.RtDros));
    EXPECT_EQ(row[3], QStringLiteral("36"));
    EXPECT_EQ(row[4], QString::number(rt.GetBcnLog()));
    EXPECT_EQ(row[6], QString::number(int(rt.GetBcnLog()) - int(rt.GetBcnProg())));
    EXPECT_EQ(row[10], QStringLiteral("1.01")); // the mean coefficient, with a decimal point
    EXPECT_EQ(row[11], QStringLiteral("40"));
    EXPECT_EQ(row.last(), QStringLiteral("надёжно"));
    EXPECT_EQ(lines[1].split(u',').last(), QStringLiteral("мало данных"));

    // Written atomically: a folder that is not there fails and says why; a file is replaced.
    QString error;
    EXPECT_FALSE(WriteRtTablesCsv(Path("no/such/dir/t.csv"), State->GetRtList(), 5, &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(WriteBytes(Path("t.csv"), "old"));
    ASSERT_TRUE(WriteRtTablesCsv(Path("t.csv"), State->GetRtList(), 5, &error));
    EXPECT_EQ(ReadBytes(Path("t.csv")), bytes);
    EXPECT_EQ(QDir(Dir.path()).entryList({QStringLiteral("t.csv*")}, QDir::Files).size(), 1);
}
