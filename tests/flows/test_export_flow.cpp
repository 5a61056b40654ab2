#include "FlowTestSupport.h"
#include "TestSupport.h"
#include "TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {
class ExportTest : public FlowTest {
protected:
    std::unique_ptr<TExportFlow> Export;
    QTemporaryDir Out;

    void SetUp() override {
        FlowTest::SetUp();
        Export = std::make_unique<TExportFlow>(*State, Windows);
        State->GetSettings().Pathes.ExportCte = Out.path();
    }
};
} // namespace

TEST_F(ExportTest, DialogProposesTheNameAndStartsInTheRememberedFolder) {
    State->GetSettings().Session.LastName = SessionDir + QStringLiteral("ab.c:d");
    struct Case {
        TCteTables choice;
        const char* name;
    };
    for (const Case c : {Case{TCteTables::Pcn, "PCN-ab_c_d"}, Case{TCteTables::Bcn, "BCN-ab_c_d"},
                         Case{TCteTables::Both, "PCN-BCN-ab_c_d"}}) {
        Export->Choice = c.choice;
        EXPECT_EQ(Export->Export(), TExportResult::StayOpen); // cancelled
        const TFileDialogRequest& d = Windows.Dialogs.back();
        EXPECT_EQ(d.FileName, QLatin1String(c.name));
        EXPECT_EQ(d.Title, QStringLiteral("Экспорт обучения..."));
        EXPECT_EQ(d.Filter, QStringLiteral("Файл экспорта калибровок CTP (*.cte)"));
        EXPECT_EQ(d.DefaultExt, QStringLiteral("cte"));
        EXPECT_EQ(d.InitialDir, Out.path());
        // The choice stays for the next showing.
        EXPECT_EQ(Export->Choice, c.choice);
    }
    // Cancelling changes neither the folder nor any file.
    EXPECT_EQ(State->GetSettings().Pathes.ExportCte, Out.path());
    EXPECT_TRUE(QDir(Out.path()).isEmpty());
    EXPECT_TRUE(Windows.Messages.isEmpty());
}

TEST_F(ExportTest, WritesTheChosenTablesAndRemembersTheFolder) {
    Keep(1 * 16 + 0, 720, 0, 300, 1.0f);
    QDir().mkpath(Out.filePath(QStringLiteral("sub")));
    const QString path = Out.filePath(QStringLiteral("sub/both.cte"));
    WriteBytes(path, "old");
    Export->Choice = TCteTables::Both;
    Windows.SaveAnswers = {path};
    EXPECT_EQ(Export->Export(), TExportResult::Close);
    QString text;
    ASSERT_TRUE(ReadTextFile(path, text));
    const QStringList lines = SplitLines(text);
    EXPECT_EQ(lines.size(), 2 * 258 + 1);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("X1Z1=1,1016"))); // regional separator
    EXPECT_TRUE(lines.contains(QStringLiteral("X2Z1=300")));
    EXPECT_EQ(State->GetSettings().Pathes.ExportCte,
              QDir::toNativeSeparators(Out.filePath(QStringLiteral("sub"))));
    EXPECT_TRUE(Windows.Messages.isEmpty());
}

TEST_F(ExportTest, AFileThatCannotBeWrittenIsReportedAndTheWindowStays) {
    // A folder that is a file: no one can write there, root included.
    const QString notAFolder = Out.filePath(QStringLiteral("plain"));
    WriteBytes(notAFolder, "x");
    std::vector<QString> targets{notAFolder + QStringLiteral("/x.cte")};
    // A read-only folder with an older export in it; root writes there anyway.
    const QString locked = Out.filePath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    WriteBytes(locked + QStringLiteral("/old.cte"), "old");
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (geteuid() != 0) targets.push_back(locked + QStringLiteral("/old.cte"));

    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        Windows.Messages.clear();
        Windows.SaveAnswers = {target};
        EXPECT_EQ(Export->Export(), TExportResult::StayOpen);
        ASSERT_EQ(Windows.Messages.size(), 1);
        EXPECT_TRUE(Windows.Messages[0].startsWith(
            QStringLiteral("Не удалось записать файл экспорта \"") +
            QDir::toNativeSeparators(target) + QStringLiteral("\" (")))
            << Windows.Messages[0].toStdString();
    }
    EXPECT_EQ(ReadBytes(locked + QStringLiteral("/old.cte")), QByteArray("old"));
    QFile::setPermissions(locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(ExportTest, CountsFollowTheOptionsAndTheChoice) {
    for (int k = 0; k < 6; ++k)
        Keep(17, 1000, 5, 150, 1.05f); // trusted: six equal samples
    Keep(40, 2000, 30, 300, 1.2f);     // one sample
    Export->Choice = TCteTables::Pcn;
    EXPECT_EQ(Export->CountsText(), QStringLiteral("ПЦН: обучено 2, заполнено 0, сглажено 0, "
                                                   "ограничено 0, из прошивки 254"));
    TPrepareOptions& o = Export->Options();
    EXPECT_EQ(&o, &State->GetSettings().Prepare);
    o.TrustedOnly = o.Fill = true;
    Export->Choice = TCteTables::Both;
    EXPECT_EQ(Export->CountsText(),
              QStringLiteral("ПЦН: обучено 1, заполнено 8, сглажено 0, ограничено 0, из прошивки "
                             "247\nБЦН: обучено 1, заполнено 8, сглажено 0, ограничено 0, из "
                             "прошивки 247"));
}

TEST_F(ExportTest, OptionsOutOfRangeAreSaidBeforeAnyFile) {
    for (auto bad : {std::pair{7, 15}, std::pair{1, 0}, std::pair{1, 101}}) {
        Export->Options().FillRadius = bad.first;
        Export->Options().LimitPercent = bad.second;
        Windows.SaveAnswers = {Out.filePath(QStringLiteral("x.cte"))};
        EXPECT_EQ(Export->Export(), TExportResult::StayOpen);
        EXPECT_TRUE(Windows.Dialogs.empty());
        ASSERT_EQ(Windows.Messages.size(), 1);
        Windows.Messages.clear();
        EXPECT_TRUE(QDir(Out.path()).isEmpty());
    }
}
