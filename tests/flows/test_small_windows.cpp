#include "FlowTestSupport.h"
#include "UProgramInfo.h"
#include "USelectFolder.h"

#include <QDir>

TEST(SelectFolder, StoresTheChosenFolderWithoutTrailingSeparator) {
    QTemporaryDir dir;
    const QString sub = dir.filePath(QStringLiteral("a b"));
    QDir().mkpath(sub);
    TFakeWindows dialog;

    // Confirmed: the path without the separator; the dialog started at the given folder.
    QString folder = sub + u'/';
    dialog.FolderAnswers = {sub + u'/'};
    EXPECT_TRUE(SelectFolder(dialog, QStringLiteral("Т"), folder));
    EXPECT_EQ(folder, QDir::toNativeSeparators(sub));
    EXPECT_EQ(dialog.FolderTitles, QStringList{QStringLiteral("Т")});
    EXPECT_EQ(dialog.FolderStarts.back(), QDir::toNativeSeparators(sub));

    // A folder that is gone opens the dialog at its nearest existing parent.
    folder = sub + QStringLiteral("/deleted/deeper/");
    dialog.FolderAnswers = {QString()};
    EXPECT_FALSE(SelectFolder(dialog, QStringLiteral("Т"), folder));
    EXPECT_EQ(folder, sub + QStringLiteral("/deleted/deeper/")); // cancelled: unchanged
    EXPECT_EQ(dialog.FolderStarts.back(), QDir::toNativeSeparators(sub));

    // A choice that is no folder counts as cancelled; the root keeps its separator.
    dialog.FolderAnswers = {dir.filePath(QStringLiteral("missing"))};
    EXPECT_FALSE(SelectFolder(dialog, QStringLiteral("Т"), folder));
    dialog.FolderAnswers = {QDir::rootPath()};
    EXPECT_TRUE(SelectFolder(dialog, QStringLiteral("Т"), folder));
    EXPECT_EQ(folder, QDir::toNativeSeparators(QDir::rootPath()));
}

TEST(AboutAndStatus, TitleAndTheStatusListExtent) {
    EXPECT_EQ(ProgramTitle(), QStringLiteral("Orvalis 2.0 beta (14.05.2013)"));
    EXPECT_TRUE(AboutQtLine().startsWith(QStringLiteral("Qt 6.")));

    // The about rows: the README and the program folder open on a click; a missing README
    // says so instead of naming a path that is not there.
    const TAboutInfo found = AboutInfo(QStringLiteral("/usr/share/doc/orvalis/README.md"),
                                       QStringLiteral("/home/u/.local/share/orvalis/"),
                                       QStringLiteral("/home/u/.config/orvalis/config.ini"));
    ASSERT_EQ(found.Rows.size(), 4u);
    EXPECT_EQ(found.Rows[0].Text, AboutQtLine());
    EXPECT_EQ(found.Rows[1].Path, QStringLiteral("/home/u/.local/share/orvalis/"));
    EXPECT_EQ(found.Rows[2].Path, QString());
    EXPECT_EQ(found.Rows[3].Path, QStringLiteral("/usr/share/doc/orvalis/README.md"));
    const TAboutInfo missing = AboutInfo(QString(), QStringLiteral("/p/"), QStringLiteral("/p/c"));
    EXPECT_EQ(missing.Rows[3].Text, QStringLiteral("не найдено"));
    EXPECT_TRUE(missing.Rows[3].Path.isEmpty());
    const auto width = [](const QString& s) { return static_cast<int>(s.size()) * 7; };
    EXPECT_EQ(StatusLogExtent({}, width), 2);
    EXPECT_EQ(StatusLogExtent({QStringLiteral("ab"), QStringLiteral("abcd"), QString()}, width),
              30);
}
