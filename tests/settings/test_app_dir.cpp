#include "AppDir.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(AppDir, HomeVariableWinsAndConfigsFolderIsUsedWhenPresent) {
    QTemporaryDir home;
    qputenv("ORVALIS_HOME", home.path().toUtf8());
    const QString dir = QDir(home.path()).absolutePath() + u'/';
    EXPECT_EQ(GetAppDir(), dir);
    EXPECT_EQ(GetConfigFilePath(QStringLiteral("config.ini")), dir + QStringLiteral("config.ini"));
    QDir(dir).mkdir(QStringLiteral("configs"));
    EXPECT_EQ(GetConfigFilePath(QStringLiteral("config_me.ini")),
              dir + QStringLiteral("configs/config_me.ini"));
    qunsetenv("ORVALIS_HOME");
}

// Run as root, an installed program could write into /usr/bin: the installed layout decides.
TEST(AppDir, InstalledLayoutIsNeverThePortableFolder) {
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    EXPECT_FALSE(IsInstalledProgramDir(bin));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("usr/share/orvalis"))));
    EXPECT_TRUE(IsInstalledProgramDir(bin));
    EXPECT_FALSE(IsInstalledProgramDir(root.path()));
}
