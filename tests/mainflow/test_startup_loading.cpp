#include "MainFlowTest.h"
#include "UPointViewModel.h"

#include <QFileInfo>

namespace {
const QString kRefused = QStringLiteral("Сессия загружается: %1 сейчас нельзя");
} // namespace

// The window shows before the last session is read: until its points are in, whatever would
// change the learning or start the link is refused with a line in the status bar, and the
// session then goes in whole.
TEST_F(MainFlowTest, TheSessionLoadsAfterTheWindowShowsAndNothingChangesItMeanwhile) {
    Open();
    for (int k = 0; k < 40; ++k) {
        TObjLogItem kept;
        kept.AdditIsSave = true;
        kept.AdditRtNum = 17;
        kept.ItemFlowAirCycle = static_cast<float>(200 + k);
        Inside(*Flow).State.GetRtList().GetByNum(17).AddLogItem(kept);
    }
    const QString base = Inside(*Flow).State.GetSettings().Session.LastName;
    ASSERT_TRUE(Flow->Shutdown());
    Flow.reset();

    Window.Messages.clear();
    Flow = std::make_unique<TMainFlow>(
        std::make_unique<TObjSettings>(InHome(QStringLiteral("config.ini")), true), Window);
    Flow->Startup();
    ASSERT_TRUE(Flow->SessionLoading());
    const int error = static_cast<int>(TStatusPanel::Error);
    EXPECT_EQ(Window.Panels[error],
              QStringLiteral("Сессия загружается: ") + QFileInfo(base).fileName());
    EXPECT_EQ(Hits(), 0u);

    const std::unique_ptr<TPointViewModel> view = Flow->MakePointView();
    const struct {
        const char* Action;
        QString What;
        std::function<void()> Try;
    } refused[] = {
        {"start", QStringLiteral("запустить диагностику"), [&] { Flow->StartDiagnostics(); }},
        {"clear", QStringLiteral("менять обучение"), [&] { Flow->Edit().ClearAllLearning(); }},
        {"undo", QStringLiteral("менять обучение"), [&] { Flow->Edit().Undo(); }},
        {"point", QStringLiteral("менять обучение"), [&] { EXPECT_FALSE(view->Save()); }},
        {"import", QStringLiteral("импортировать прошивку"), [&] { Flow->MenuImportFirmware(); }},
        {"relearn", QStringLiteral("обучать по логу"), [&] { Flow->MenuRelearnFromLog(); }},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.Action);
        Window.Panels[error].clear();
        r.Try();
        EXPECT_EQ(Window.Panels[error], kRefused.arg(r.What));
    }
    EXPECT_FALSE(Window.Running);
    EXPECT_TRUE(Window.Messages.isEmpty()) << Window.Messages.join(u'|').toStdString();
    EXPECT_TRUE(Flow->SessionLoading());

    ASSERT_TRUE(PumpUntil([this] { return !Flow->SessionLoading(); }));
    EXPECT_EQ(Hits(), 40u);
    EXPECT_EQ(Inside(*Flow).State.GetSettings().Session.LastName, base);
    EXPECT_TRUE(Window.Panels[error].isEmpty());
    EXPECT_TRUE(Inside(*Flow).State.GetSessionLog() != nullptr);
    Window.Panels[error].clear();
    Flow->Edit().Undo(); // nothing to undo, and nothing refused
    EXPECT_TRUE(Window.Panels[error].isEmpty());
}
