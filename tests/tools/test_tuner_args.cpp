// The tuner's own command line: a bad demo seed is named and nothing starts.
#include <QProcess>

#include <gtest/gtest.h>

TEST(TunerArgs, BadDemoSeedIsNamedAndNothingStarts) {
    for (const char* bad : {"x", "-1", "4294967296", "1.5"}) {
        QProcess tuner;
        tuner.start(QStringLiteral(ORVALIS_TUNER),
                    {QStringLiteral("--demo"), QStringLiteral("--demo-seed"), QLatin1String(bad)});
        ASSERT_TRUE(tuner.waitForFinished(20000)) << bad;
        EXPECT_EQ(tuner.exitCode(), 2) << bad;
        EXPECT_TRUE(tuner.readAllStandardError().contains("--demo-seed")) << bad;
    }
}
