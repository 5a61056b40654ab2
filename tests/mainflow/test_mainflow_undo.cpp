// "Правка" and locked points through the main flow, headless: every action that changes the
// learning is undone and redone to exactly what was there, points, samples, firmware values and
// session files alike; locked points keep their learning.
#include "IniFile.h"
#include "MainFlowTest.h"
#include "TestFirmware.h"
#include "TestSupport.h"
#include "UGridGeometry.h"
#include "UMainFlow.h"
#include "UObjFileLogImport.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {
// Everything an undo must give back: each point whole, the firmware model and the locks, and the
// session's two files byte for byte.
struct TLearning {
    struct TPoint {
        int RtRpm = 0, RtDros = 0, CtpBcn = 0;
        float CtpPcn = 0;
        uint32_t Hits = 0;
        std::vector<uint16_t> Bcn;
        std::vector<float> Koef;
        TRtCounts Counts;
        std::vector<TObjLogItem> Samples;
        bool operator==(const TPoint&) const = default;
    };
    std::vector<TPoint> Points;
    QString ProgName;
    TCtpTableName Rpm{}, Dros{};
    TCtpTableBCN Bcn{};
    TCtpTablePCN Pcn{};
    std::string Locks;
    QByteArray Config, Log;
    bool operator==(const TLearning&) const = default;
};

class MainFlowUndo : public MainFlowTest {
protected:
    QString GeneralLog;
    int kFirst = 0;  // 2000 rpm, 30 %: six samples kept of ten
    int kSecond = 0; // 3000 rpm, 30 %: sixteen of twenty

    void SetUp() override {
        MainFlowTest::SetUp();
        Open();
        GeneralLog = RecordGeneralLog();
        for (const TObjRt& rt : In().State.GetRtList().Items) {
            if (rt.GetHitCount() == 6) kFirst = rt.RtNum;
            if (rt.GetHitCount() == 16) kSecond = rt.RtNum;
        }
        ASSERT_NE(kFirst, kSecond);
    }

    TMainFlowProbe In() { return Inside(*Flow); }

    // After the saves under way: the learning and the files.
    TLearning Take() {
        TMainFlowProbe in = In();
        in.Sessions.WaitForSave();
        TLearning l;
        for (const TObjRt& rt : in.State.GetRtList().Items)
            l.Points.push_back({rt.RtRpm,
                                rt.RtDros,
                                rt.CtpBcn,
                                rt.CtpPcn,
                                rt.GetHitCount(),
                                rt.ArrayBCN,
                                rt.ArrayKoef,
                                rt.Counts,
                                {rt.LogList.begin(), rt.LogList.end()}});
        const TObjCtpProgram& m = in.State.GetActiveCtpProgram();
        l.ProgName = m.ProgName;
        l.Rpm = m.ValueRPM;
        l.Dros = m.ValueDros;
        l.Bcn = m.ValueBCN;
        l.Pcn = m.ValuePCN;
        l.Locks = in.State.GetLocks().to_string();
        const QString base = in.State.GetSettings().Session.LastName;
        l.Config = ReadBytes(base + QStringLiteral(".ini.sess"));
        l.Log = ReadBytes(base + QStringLiteral(".log.sess"));
        return l;
    }

    // The grid's selection on a point (throttle and RPM index).
    void Select(int RtNum) { Flow->CellSelected(RtDrosIndex(RtNum), RtRpmIndex(RtNum)); }

    void Feed(int Times, uint8_t Rpm40 = 50) {
        for (int k = 0; k < Times; ++k)
            MainFlowTest::Feed(Rpm40, 30);
    }
};
} // namespace

TEST_F(MainFlowUndo, EveryActionIsUndoneAndRedoneToTheByte) {
    struct TAction {
        const char* Name;
        QString Menu; // the step's name in "Правка"
        std::function<void()> Run;
    };
    // A firmware on another grid, made here, and the real one where it is there.
    const QString firmware = InHome(QStringLiteral("other-grid.bin"));
    ASSERT_TRUE(WriteTestFirmware(firmware, TTestGrid::Other));
    const QString real = RealDataDir().isEmpty()
                             ? QString()
                             : RealDataDir() + QStringLiteral("firmware/cmgt_j7es__j7es.bin");
    const std::vector<TAction> actions = {
        {"clear all", QStringLiteral("очистка обучения"),
         [&] {
             Window.Answers = {true};
             Flow->Edit().ClearAllLearning();
         }},
        {"clear a point", QStringLiteral("очистка обучения РТ"),
         [&] {
             Select(kSecond);
             Window.Answers = {true};
             Flow->Edit().ClearPointLearning();
         }},
        {"clear a block", QStringLiteral("очистка обучения в выбранных РТ"),
         [&] {
             Select(kFirst);
             Flow->Edit().BlockSelected(RtDrosIndex(kFirst), RtRpmIndex(kFirst),
                                        RtDrosIndex(kSecond), RtRpmIndex(kSecond));
             Window.Answers = {true};
             Flow->Edit().ClearSelectedLearning(Flow->Edit().CellMenu());
         }},
        {"re-learning", QStringLiteral("обучение по логу"),
         [&] {
             auto run = Flow->StartRelearn(GeneralLog);
             ASSERT_NE(run, nullptr);
             run->Run();
             Flow->FinishRelearn(*run);
         }},
        {"point view", QStringLiteral("правка РТ"),
         [&] {
             auto view = Flow->MakePointView();
             view->ShowPointView(kSecond, 3000, 30);
             ASSERT_TRUE(view->DeleteRow(2));
             ASSERT_TRUE(view->Save());
         }},
        {"lock", QStringLiteral("блокировка РТ"),
         [&] {
             Select(kFirst);
             Flow->Edit().SetLocked(Flow->Edit().CellMenu());
         }},
        {"firmware import", QStringLiteral("импорт прошивки"),
         [&] {
             Window.OpenAnswer = firmware;
             Window.Answers = {true};
             Flow->MenuImportFirmware();
         }},
        {"real firmware import", QStringLiteral("импорт прошивки"),
         [&] {
             Window.OpenAnswer = real;
             Window.Answers = {true};
             Flow->MenuImportFirmware();
         }},
    };
    ASSERT_TRUE(In().Sessions.SaveSession());
    for (const TAction& a : actions) {
        SCOPED_TRACE(a.Name);
        if (std::string(a.Name) == "real firmware import" && real.isEmpty()) continue;
        const TLearning before = Take();
        a.Run();
        const TLearning after = Take();
        ASSERT_FALSE(after == before);
        EXPECT_EQ(Flow->Edit().EditMenu().UndoCaption, QStringLiteral("Отменить: ") + a.Menu);
        EXPECT_TRUE(Flow->Edit().EditMenu().UndoEnabled);
        EXPECT_FALSE(Flow->Edit().EditMenu().RedoEnabled);

        Flow->Edit().Undo();
        EXPECT_TRUE(Take() == before);
        EXPECT_EQ(Flow->Edit().EditMenu().RedoCaption, QStringLiteral("Повторить: ") + a.Menu);
        Flow->Edit().Redo();
        EXPECT_TRUE(Take() == after);
        Flow->Edit().Undo(); // the next action starts from the same learning
        EXPECT_TRUE(Take() == before);
    }
    EXPECT_TRUE(Window.Messages.filter(QStringLiteral("Не удалось")).isEmpty())
        << qPrintable(Window.Messages.join(u'\n'));
}

TEST_F(MainFlowUndo, SamplesKeptAfterAnActionOutliveItsUndo) {
    const uint32_t learned = Hits();
    Window.Answers = {true};
    Flow->Edit().ClearAllLearning();
    ASSERT_EQ(Hits(), 0u);
    Feed(6); // kept: only stationarity is judged, after the first four
    const uint32_t later = Hits();
    ASSERT_GT(later, 0u);
    Flow->Edit().Undo();
    EXPECT_EQ(Hits(), learned + later);
    EXPECT_EQ(In().State.GetRtList().GetByNum(static_cast<uint8_t>(kFirst)).Counts.Seen, 10u + 6u);
    Feed(2);
    Flow->Edit().Redo();
    EXPECT_EQ(Hits(), later + 2);
    Flow->Edit().Undo();
    EXPECT_EQ(Hits(), learned + later + 2);
}

TEST_F(MainFlowUndo, RefusedWhileARelearningRunsOrASessionOpensAndEndedBySessions) {
    Window.Answers = {true};
    Flow->Edit().ClearAllLearning();
    const TLearning cleared = Take();

    Window.OpenAnswer = GeneralLog;
    Flow->MenuRelearnFromLog();
    ASSERT_TRUE(Flow->RelearnRunning());
    Flow->Edit().Undo();
    EXPECT_EQ(Window.Messages.takeLast(),
              QStringLiteral("Отменить действие сейчас нельзя: идет обучение по логу."));
    Flow->CancelRelearn();
    ASSERT_TRUE(PumpUntil([this] { return !Flow->RelearnRunning(); }));
    EXPECT_TRUE(Take() == cleared);

    // "Новая сессия" and "Открыть сессию" end the history; the old session stays whole on disk.
    Flow->Edit().Undo();
    ASSERT_TRUE(In().Sessions.SaveSession());
    const QString first = In().State.GetSettings().Session.LastName;
    Window.SaveAnswer = InHome(QStringLiteral("sessions/second.ini.sess"));
    Flow->NewSession();
    EXPECT_FALSE(Flow->Edit().EditMenu().UndoEnabled);
    EXPECT_FALSE(Flow->Edit().EditMenu().RedoEnabled);
    EXPECT_EQ(Flow->Edit().EditMenu().UndoCaption, QStringLiteral("Отменить"));

    Feed(6);
    Window.OpenAnswer = first + QStringLiteral(".ini.sess");
    Flow->OpenSession();
    ASSERT_TRUE(In().Sessions.OpenPending());
    Flow->Edit().Redo();
    EXPECT_EQ(Window.Messages.takeLast(),
              QStringLiteral("Повторить действие сейчас нельзя: открывается сессия."));
    ASSERT_TRUE(PumpUntil([this] { return !In().Sessions.OpenPending(); }));
    EXPECT_EQ(Hits(), 22u);
    EXPECT_FALSE(Flow->Edit().EditMenu().UndoEnabled);
}

TEST_F(MainFlowUndo, TwentyStepsAndMore) {
    Select(kFirst);
    for (int k = 0; k < 25; ++k)
        Flow->Edit().SetLocked(Flow->Edit().CellMenu());
    EXPECT_TRUE(In().State.IsLocked(kFirst)); // an odd number of toggles
    int undone = 0;
    while (Flow->Edit().EditMenu().UndoEnabled) {
        Flow->Edit().Undo();
        ++undone;
    }
    EXPECT_EQ(undone, 25);
    EXPECT_FALSE(In().State.IsLocked(kFirst));
}

TEST_F(MainFlowUndo, ALockedPointKeepsItsLearning) {
    TMainFlowProbe in = In();
    Select(kFirst);
    TCellMenu menu = Flow->Edit().CellMenu();
    EXPECT_EQ(menu.LockCaption, QStringLiteral("Заблокировать точку"));
    Flow->Edit().SetLocked(menu);
    EXPECT_EQ(Flow->Edit().CellMenu().LockCaption, QStringLiteral("Разблокировать точку"));
    EXPECT_TRUE(Flow->Edit().CellLocked(RtDrosIndex(kFirst), RtRpmIndex(kFirst)));
    EXPECT_TRUE(Flow->CellHint(RtDrosIndex(kFirst), RtRpmIndex(kFirst))
                    .startsWith(QStringLiteral("Точка заблокирована")));
    const TObjRt& point = in.State.GetRtList().GetByNum(static_cast<uint8_t>(kFirst));
    const uint32_t hits = point.GetHitCount();

    // Live: not kept, counted under a reason of its own; the general log still gets it, the
    // session log does not.
    Flow->StartGeneralLogMenu();
    const QString general = in.State.GetGeneralLog()->FileName;
    Feed(9); // the first four fail stationarity, the other five would be kept
    Flow->StopGeneralLogMenu();
    EXPECT_EQ(point.GetHitCount(), hits);
    EXPECT_EQ(point.Counts.Locked, 5u);
    EXPECT_EQ(Window.Line.Text, QStringLiteral("НЕТ ПРОШИВКИ"));
    EXPECT_TRUE(Flow->CellHint(RtDrosIndex(kFirst), RtRpmIndex(kFirst))
                    .contains(QStringLiteral("точка заблокирована: 5")));
    EXPECT_EQ(TObjFileLogImport(general, false).GetLogList().ItemCount(), 9);
    in.Sessions.WaitForSave();
    in.State.GetSessionLog()->Flush();
    const QString sessionLog =
        in.State.GetSettings().Session.LastName + QStringLiteral(".log.sess");
    EXPECT_EQ(TObjFileLogImport(sessionLog, true).GetLogList().ItemCount(), 22);

    // Re-learning: the locked point takes nothing of the log.
    auto run = Flow->StartRelearn(GeneralLog);
    run->Run();
    Flow->FinishRelearn(*run);
    EXPECT_EQ(in.State.GetRtList().GetByNum(static_cast<uint8_t>(kFirst)).GetHitCount(), hits);
    EXPECT_GT(in.State.GetRtList().GetByNum(static_cast<uint8_t>(kSecond)).GetHitCount(), 16u);
    EXPECT_TRUE(run->Result().Reasons.size() > 0);

    // The point view: a locked point's samples are not rewritten.
    auto view = Flow->MakePointView();
    view->ShowPointView(kFirst, 2000, 30);
    ASSERT_TRUE(view->DeleteRow(1));
    Window.Messages.clear();
    EXPECT_FALSE(view->Save());
    ASSERT_EQ(Window.Messages.size(), 1);
    EXPECT_TRUE(Window.Messages[0].startsWith(QStringLiteral("Точка заблокирована")));
    EXPECT_EQ(in.State.GetRtList().GetByNum(static_cast<uint8_t>(kFirst)).GetHitCount(), hits);

    // "Очистить обучение": asked whether the locked points go too; No (the default) keeps them.
    Window.Answers = {true, false};
    Flow->Edit().ClearAllLearning();
    EXPECT_EQ(Window.Questions.back(),
              QStringLiteral("Очистить также обучение заблокированных точек (1)?"));
    EXPECT_EQ(Hits(), hits);
    // One locked point: asked first.
    Select(kFirst);
    Window.Answers = {false};
    Flow->Edit().ClearPointLearning();
    EXPECT_EQ(Window.Questions.back(),
              QStringLiteral("Точка заблокирована. Все равно очистить ее обучение?"));
    EXPECT_EQ(Hits(), hits);
    Window.Answers = {true};
    Flow->Edit().ClearPointLearning();
    EXPECT_EQ(Hits(), 0u);
    EXPECT_TRUE(in.State.IsLocked(kFirst)); // the lock stays
}

TEST_F(MainFlowUndo, ABlockIsLockedAtOnceAndSavedWithTheSession) {
    Select(RtNumOf(2, 2));
    Flow->Edit().BlockSelected(2, 2, 4, 3); // throttle 2..4, RPM 2..3: six points
    TCellMenu menu = Flow->Edit().CellMenu();
    EXPECT_TRUE(menu.Block);
    EXPECT_EQ(menu.LockCaption, QStringLiteral("Заблокировать выбранные РТ"));
    Flow->Edit().SetLocked(menu);
    EXPECT_EQ(In().State.GetLocks().count(), 6u);
    EXPECT_EQ(Flow->Edit().CellMenu().LockCaption, QStringLiteral("Разблокировать выбранные РТ"));
    In().Sessions.WaitForSave();
    const TIniFile saved(In().State.GetSettings().Session.LastName + QStringLiteral(".ini.sess"));
    EXPECT_EQ(saved.ReadString(QStringLiteral("RtLocks"), QStringLiteral("Points"), {}),
              QStringLiteral("34,35,36,50,51,52"));
    Flow->Edit().Undo();
    In().Sessions.WaitForSave();
    EXPECT_FALSE(TIniFile(In().State.GetSettings().Session.LastName + QStringLiteral(".ini.sess"))
                     .SectionExists(QStringLiteral("RtLocks")));
}

// A menu opened before the grid changed (a session that finished opening meanwhile, a firmware
// import) acts on points that are gone: nothing changes and the user is told.
TEST_F(MainFlowUndo, ALockOnAPointOfAChangedGridChangesNothing) {
    Select(kFirst);
    const TCellMenu menu = Flow->Edit().CellMenu();
    auto other = std::make_unique<TObjCtpProgram>(In().State.GetActiveCtpProgram());
    other->ProgName = QStringLiteral("other.bin");
    other->ValueRPM[static_cast<size_t>(RtRpmIndex(kFirst))] += 50;
    In().State.UseImportedProgram(std::move(other));
    Window.Messages.clear();
    Flow->Edit().SetLocked(menu);
    ASSERT_EQ(Window.Messages.size(), 1);
    EXPECT_TRUE(Window.Messages[0].startsWith(QStringLiteral("Сетка режимных точек изменилась")));
    EXPECT_TRUE(In().State.GetLocks().none());
    EXPECT_EQ(Flow->Edit().EditMenu().UndoCaption, QStringLiteral("Отменить: импорт прошивки"));
}
