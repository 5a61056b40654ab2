#include "FlowTestSupport.h"
#include "TestSupport.h"
#include "UFuncOther.h"

#include <QDir>
#include <QFile>

namespace {
class MapChooserTest : public FlowTest {
protected:
    std::unique_ptr<TMapChooser> Chooser;
    QString Maps;

    void SetUp() override {
        FlowTest::SetUp();
        Chooser = std::make_unique<TMapChooser>(State->GetSettings(), Windows);
        Maps = Home.filePath(QStringLiteral("maps")) + u'/';
    }
};
} // namespace

TEST_F(MapChooserTest, ListsTheOvmFilesOfTheMapsFolderOnly) {
    EXPECT_TRUE(Chooser->Show().isEmpty()); // no maps folder yet
    QDir().mkpath(Maps + QStringLiteral("folder.ovm"));
    for (const char* name : {"a.ovm", "B.OVM", "c.Ovm", "d.ovm.bak", "e.ini"})
        WriteBytes(Maps + QLatin1String(name), "x");
    // NewMapPath does not move the list.
    State->GetSettings().Pathes.NewMapPath = Home.path();
    EXPECT_EQ(Chooser->Show(), QStringList{QStringLiteral("a.ovm")});
    EXPECT_EQ(TMapChooser::MapsFolder(), IncludeTrailing(Home.path()) + QStringLiteral("maps/"));
}

TEST_F(MapChooserTest, DoubleClickChoosesAndClosingChecksTheFile) {
    QDir().mkpath(Maps);
    WriteBytes(Maps + QStringLiteral("a.ovm"), "x");
    Chooser->Show();
    EXPECT_EQ(Chooser->DoubleClick(QString()), TMapChooserResult::None);
    EXPECT_TRUE(Chooser->ChosenMapPath.isEmpty());
    EXPECT_EQ(Chooser->DoubleClick(QStringLiteral("a.ovm")), TMapChooserResult::Ok);
    EXPECT_EQ(Chooser->ChosenMapPath, Maps + QStringLiteral("a.ovm"));
    EXPECT_EQ(Chooser->Close(TMapChooserResult::Ok), TMapChooserResult::Ok);
    // Gone meanwhile: the window closes with Cancel. The close box always gives Cancel.
    QFile::remove(Maps + QStringLiteral("a.ovm"));
    EXPECT_EQ(Chooser->Close(TMapChooserResult::Ok), TMapChooserResult::Cancel);
    EXPECT_EQ(Chooser->Close(TMapChooserResult::None), TMapChooserResult::Cancel);
    // Showing again forgets the choice.
    Chooser->Show();
    EXPECT_TRUE(Chooser->ChosenMapPath.isEmpty());
}

TEST_F(MapChooserTest, OtherMapChangesNewMapPathAndCancellingItClosesToo) {
    const QString before = State->GetSettings().Pathes.NewMapPath;
    EXPECT_EQ(Chooser->ChooseOther(), TMapChooserResult::Cancel);
    EXPECT_EQ(State->GetSettings().Pathes.NewMapPath, before);
    const TFileDialogRequest& d = Windows.Dialogs.back();
    EXPECT_EQ(d.Filter, QStringLiteral("Файлы карт Orvalis (*.ovm)"));
    EXPECT_EQ(d.DefaultExt, QStringLiteral("ovm"));
    EXPECT_EQ(d.InitialDir, before);
    EXPECT_TRUE(d.FileMustExist);

    QTemporaryDir elsewhere;
    const QString map = elsewhere.filePath(QStringLiteral("my map.ovm"));
    WriteBytes(map, "x");
    Windows.OpenAnswers = {map};
    EXPECT_EQ(Chooser->ChooseOther(), TMapChooserResult::Ok);
    EXPECT_EQ(State->GetSettings().Pathes.NewMapPath, IncludeTrailing(elsewhere.path()));
    EXPECT_EQ(Chooser->ChosenMapPath, map);
    EXPECT_EQ(Chooser->Close(TMapChooserResult::Ok), TMapChooserResult::Ok);
}
