/*
 * Checks where the program looks for its own folder, its config files and its README. Each test
 * builds a small folder tree in a temporary place and asks for the path, so the answer depends on
 * which folders and files exist at that moment. ORVALIS_HOME is process-wide state and has to be
 * cleared after use.
 */
#include "AppDir.h"
#include "ReadmePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(AppDir, HomeVariableWinsAndConfigsFolderIsUsedWhenPresent) {
    QTemporaryDir home;
    qputenv("ORVALIS_HOME", home.path().toUtf8());
    const QString dir = QDir(home.path()).absolutePath() + u'/';
    EXPECT_EQ(GetAppDir(), dir);
    EXPECT_EQ(GetConfigFilePath(QStringLiteral("config.ini")), dir + QStringLiteral("config.ini"));
    // The same lookup changes its answer once configs exists, so the folder is checked on each
    // call. The config file itself need not exist.
    QDir(dir).mkdir(QStringLiteral("configs"));
    EXPECT_EQ(GetConfigFilePath(QStringLiteral("config_me.ini")),
              dir + QStringLiteral("configs/config_me.ini"));
    // The checks above are EXPECT, so a failed one still reaches this line.
    qunsetenv("ORVALIS_HOME");
}

// Run as root, an installed program could write into /usr/bin: the installed layout decides.
TEST(AppDir, InstalledLayoutIsNeverThePortableFolder) {
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    EXPECT_FALSE(IsInstalledProgramDir(bin));
    // The bin path alone is not enough; share/orvalis beside it makes the layout an installed one.
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("usr/share/orvalis"))));
    EXPECT_TRUE(IsInstalledProgramDir(bin));
    EXPECT_FALSE(IsInstalledProgramDir(root.path()));
}

// Each layout names its own README; an installed program never names the build's source tree.
TEST(AppDir, ReadmeOfEachLayout) {
    QTemporaryDir root;
    const auto path = [&](const char* p) { return root.filePath(QString::fromUtf8(p)); };
    // A failing ASSERT_TRUE leaves only this lambda, and the test goes on.
    const auto touch = [&](const char* p) {
        const QString f = path(p);
        QDir().mkpath(QFileInfo(f).path());
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    touch("src/README.md");
    const QString source = path("src/README.md");
    ASSERT_TRUE(QDir().mkpath(path("build/bin")));
    ASSERT_TRUE(QDir().mkpath(path("usr/bin")));
    ASSERT_TRUE(QDir().mkpath(path("usr/share/orvalis")));
    ASSERT_TRUE(QDir().mkpath(path("portable")));
    touch("portable/README.md");

    EXPECT_EQ(FindProgramReadme(path("build/bin"), source), source); // a build tree
    // A source README that does not exist gives an empty path.
    EXPECT_EQ(FindProgramReadme(path("build/bin"), path("gone/README.md")), QString());
    EXPECT_EQ(FindProgramReadme(path("portable"), source), path("portable/README.md"));
    EXPECT_EQ(FindProgramReadme(path("usr/bin"), source), QString()); // installed without docs
    touch("usr/share/doc/orvalis/README.md");
    EXPECT_EQ(FindProgramReadme(path("usr/bin"), source), path("usr/share/doc/orvalis/README.md"));
}
