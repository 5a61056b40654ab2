/*
 * Checks how TObjSettings loads config.ini, fills in defaults and saves the file again. The
 * fixture points the program folder at a temporary one; a test then writes a config, builds the
 * settings from it and compares members. Saved files are read back through TIniFile or a second
 * TObjSettings, so the result comes from disk and not from memory. The load rules differ by key: a
 * broken number keeps the default, some missing folders are replaced, and others are kept.
 */
#include "IniFile.h"
#include "TestSupport.h"
#include "TextCodec.h"
#include "UObjSettings.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Every test runs with its own program folder.
class Settings : public ::testing::Test {
protected:
    // The variable has to be set before a TObjSettings is built, because default folders are
    // derived from the program folder.
    void SetUp() override {
        qputenv("ORVALIS_HOME", home.path().toUtf8());
        app = QDir(home.path()).absolutePath() + u'/';
        path = app + QStringLiteral("config.ini");
    }
    void TearDown() override { qunsetenv("ORVALIS_HOME"); }

    // A failing ASSERT_TRUE leaves only this helper, so the test goes on with whatever file is
    // there.
    void WriteConfig(const QString& text) { ASSERT_TRUE(WriteBytes(path, EncodeText(text))); }

    QTemporaryDir home;
    QString app;
    QString path;
};
} // namespace

TEST_F(Settings, FirstStartUsesDefaultsAndSaveWritesEverySection) {
    // Made before the settings load, so that LogDir has a logs folder to pick up. SessionDir and
    // CtpProgram are expected to be the program folder itself.
    QDir(app).mkdir(QStringLiteral("logs"));
    TObjSettings s(path, true, QRect(10, 20, 800, 600));
    EXPECT_EQ(s.ComPort.Speed, 10400);
    EXPECT_EQ(s.ComPort.TimeOutsRead, 300);
    EXPECT_EQ(s.Study.MinHit, 5);
    EXPECT_TRUE(s.Study.O2LastCycle);
    EXPECT_EQ(s.Log.Format, 2);
    EXPECT_TRUE(s.Log.IsDefault);
    EXPECT_EQ(s.InterfaceUser.FormWidth, 800);
    EXPECT_EQ(s.Pathes.LogDir, app + QStringLiteral("logs/"));
    EXPECT_EQ(s.Pathes.SessionDir, app);
    EXPECT_EQ(s.Pathes.CtpProgram, app);
    EXPECT_EQ(s.CtpImport.UnpackerProg, app + QStringLiteral("additional/Enigma.exe"));
    EXPECT_FALSE(QFile::exists(path)) << "loading creates no file";

    ASSERT_TRUE(s.ConfigSave());
    TIniFile ini(path);
    EXPECT_EQ(ini.SectionNames(),
              (QStringList{"ComPort", "Debug", "InterfaceUser", "Study", "Control", "Pathes",
                           "Session", "CtpImport", "Log", "Wideband"}));
    EXPECT_EQ(ini.KeyNames("Log").mid(0, 5),
              (QStringList{"AutoSave", "IsDefault", "MaxCount", "Format", "ExportedValues.0"}));
    // The loaded value is true, yet 0 is saved: the file now lists each column by itself. A later
    // load therefore sees IsDefault as false.
    EXPECT_EQ(ini.ReadString("Log", "IsDefault", ""), QStringLiteral("0"));
    // Four plain keys and the 49 columns numbered 0 to 48.
    EXPECT_EQ(ini.KeyNames("Log").size(), 4 + 49);
    EXPECT_EQ(ini.ReadString("Log", "ExportedValues.48", ""), QStringLiteral("1"));
    EXPECT_EQ(ini.KeyNames("Study"),
              (QStringList{"MinHit", "Twat", "RpmDros.CycleCount", "RpmDros.RadiusRPM",
                           "RpmDros.RadiusDros", "O2.CycleCount", "O2.CountSwitch", "O2.LastCycle",
                           "AdsorberTail"}));
    QString text;
    ASSERT_TRUE(ReadTextFile(path, text));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n")));
}

TEST_F(Settings, LoadRules) {
    QDir(app).mkdir(QStringLiteral("mylogs"));
    WriteConfig(
        QStringLiteral("[ComPort]\r\nPort=0x0A\r\nSpeed=abc\r\nAttempQuery=0\r\nSpeedDiag=$E100\r\n"
                       "[Log]\r\nIsDefault=0\r\nExportedValues.7=0\r\nFormat=5\r\n"
                       "[Pathes]\r\nLogDir=") +
        app +
        QStringLiteral(
            "mylogs\r\n"
            "SessionDir=/no/such/folder\r\nNewMapPath=/no/such/maps\r\n"
            "[Study]\r\nO2.LastCycle=0\r\nTwat=-20\r\n[Control]\r\nAlf=7\r\nFuel=0\r\n"));
    TObjSettings s(path, true);
    EXPECT_EQ(s.ComPort.Port, 10);
    EXPECT_EQ(s.ComPort.Speed, 10400);
    EXPECT_EQ(s.ComPort.AttempQuery, 0);
    // Both hexadecimal prefixes are read: $E100 is 14 * 4096 + 256 = 57600, and 0x0A above is 10.
    // The text abc is no number, so Speed keeps 10400.
    EXPECT_EQ(s.ComPort.SpeedDiag, 57600);
    EXPECT_EQ(s.Log.Format, 5);
    EXPECT_FALSE(s.Log.IsDefault);
    EXPECT_FALSE(s.Log.ExportedValues[7]);
    EXPECT_TRUE(s.Log.ExportedValues[8]) << "a missing key means the column is on";
    EXPECT_EQ(s.Pathes.LogDir, app + QStringLiteral("mylogs/"));
    // A SessionDir that does not exist falls back to the current directory, while NewMapPath keeps
    // its missing folder and only gains the closing slash.
    EXPECT_EQ(s.Pathes.SessionDir, QDir::currentPath() + u'/');
    EXPECT_EQ(s.Pathes.NewMapPath, QStringLiteral("/no/such/maps/"));
    EXPECT_FALSE(s.Study.O2LastCycle);
    EXPECT_EQ(s.Study.Twat, -20);
    // A number other than 0 counts as true, here 7.
    EXPECT_TRUE(s.Control.Alf);
    EXPECT_FALSE(s.Control.Fuel);
}

TEST_F(Settings, MissingIsDefaultTurnsEveryColumnOn) {
    // Column 3 is switched off in the file, but without an IsDefault key that entry has no effect.
    WriteConfig(QStringLiteral("[Log]\r\nExportedValues.3=0\r\n"));
    TObjSettings s(path, true);
    EXPECT_TRUE(s.Log.IsDefault);
    for (bool on : s.Log.ExportedValues)
        EXPECT_TRUE(on);
}

TEST_F(Settings, GarbageBomAndEncodingsLoadWhatTheyCan) {
    const QString cyr = app + QStringLiteral("журналы/");
    QDir().mkpath(cyr);
    // The body opens with a control character, a section header without its bracket and a doubled
    // equals sign. The valid sections after them must still load.
    const QString body =
        QStringLiteral("\x01garbage\r\n[Study\r\nMinHit==9\r\n[Session]\r\nLastName=") + cyr +
        QStringLiteral("сессия\r\nMaxCount=12\r\n[Pathes]\r\nLogDir=") + cyr +
        QStringLiteral("\r\n");
    QByteArray cp1251;
    // The same text is then tried as CP1251, as UTF-8 and as UTF-8 with a byte order mark, and has
    // to load alike.
    ASSERT_TRUE(EncodeCp1251(body, cp1251));
    for (const QByteArray& bytes :
         {cp1251, body.toUtf8(), QByteArray("\xEF\xBB\xBF") + body.toUtf8()}) {
        ASSERT_TRUE(WriteBytes(path, bytes));
        TObjSettings s(path, true);
        EXPECT_EQ(s.Session.LastName, cyr + QStringLiteral("сессия"));
        EXPECT_EQ(s.Session.MaxCount, 12);
        EXPECT_EQ(s.Pathes.LogDir, cyr);
        EXPECT_EQ(s.Study.MinHit, 5) << "a broken key keeps the default";
    }
}

TEST_F(Settings, SaveKeepsUnknownKeysAndSurvivesAnyScript) {
    WriteConfig(QStringLiteral("[Mine]\r\nkeep=me\r\n[ComPort]\r\nExtra=1\r\nSpeed=38400\r\n"));
    // CP1251 has no Greek letters, so a file holding this path beside Cyrillic text cannot be
    // saved in that encoding without loss.
    const QString greek = app + QStringLiteral("φάκελος/");
    QDir().mkpath(greek);
    {
        TObjSettings s(path, true);
        EXPECT_EQ(s.ComPort.Speed, 38400);
        s.Pathes.SessionDir = greek;
        s.Session.LastName = greek + QStringLiteral("сессия 1");
        s.ComPort.Device = QStringLiteral("/dev/pts/7");
        ASSERT_TRUE(s.ConfigSave());
    }
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("Mine", "keep", ""), QStringLiteral("me"));
    EXPECT_EQ(ini.ReadString("ComPort", "Extra", ""), QStringLiteral("1"));
    // The section unknown to the program keeps its first place, so saving does not reorder the
    // file.
    EXPECT_EQ(ini.SectionNames().first(), QStringLiteral("Mine"));

    TObjSettings back(path, true);
    EXPECT_EQ(back.Pathes.SessionDir, greek);
    EXPECT_EQ(back.Session.LastName, greek + QStringLiteral("сессия 1"));
    EXPECT_EQ(back.PortDeviceName(), QStringLiteral("/dev/pts/7"));
    EXPECT_FALSE(back.Log.IsDefault);
}

TEST_F(Settings, UnwritableFileReportsAndKeepsValues) {
    // An ordinary file takes the place of the folder, so config.ini cannot be created below it,
    // whatever the user's rights.
    WriteBytes(app + QStringLiteral("afile"), "x");
    TObjSettings s(app + QStringLiteral("afile/config.ini"), true);
    s.Study.MinHit = 9;
    QString error;
    EXPECT_FALSE(s.ConfigSave(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(s.Study.MinHit, 9);
}

TEST(SettingsDevice, PortNumberMapsToPlatformName) {
    TObjSettings s(QStringLiteral("/nonexistent/config.ini"), true);
    // Ports count from 1 and ttyS devices from 0, so 3 gives ttyS2.
    s.ComPort.Port = 3;
    EXPECT_EQ(s.PortDeviceName(), QStringLiteral("/dev/ttyS2"));
}

TEST_F(Settings, ExportPreparationHasASectionOfItsOwn) {
    {
        TObjSettings s(path, true);
        EXPECT_EQ(s.Prepare, TPrepareOptions{}); // all off, radius 1, limit 15
        ASSERT_TRUE(s.ConfigSave());
        TIniFile ini;
        ASSERT_TRUE(ini.Load(path));
        // With default options the first save leaves this section out.
        EXPECT_FALSE(ini.SectionExists(QStringLiteral("ExportPrepare")));
    }
    // Values out of range in the file keep the ones in memory; the rest is read.
    WriteConfig(QStringLiteral("[ExportPrepare]\r\nTrustedOnly=1\r\nFill=1\r\nFillRadius=7\r\n"
                               "Smooth=1\r\nLimit=1\r\nLimitPercent=0\r\n"));
    // FillRadius 7 and LimitPercent 0 are refused, so 1 and 15 stay, while the four switches are
    // taken from the file.
    TObjSettings s(path, true);
    EXPECT_EQ(s.Prepare, (TPrepareOptions{true, true, 1, true, true, 15}));
    s.Prepare.FillRadius = 3;
    s.Prepare.LimitPercent = 100;
    s.Prepare.Smooth = false;
    ASSERT_TRUE(s.ConfigSave());
    EXPECT_EQ(TObjSettings(path, true).Prepare, (TPrepareOptions{true, true, 3, false, true, 100}));
    TIniFile ini;
    ASSERT_TRUE(ini.Load(path));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("ExportPrepare"), QStringLiteral("FillRadius"), 0), 3);
    // Back to the defaults, the section stays and says so.
    s.Prepare = TPrepareOptions{};
    ASSERT_TRUE(s.ConfigSave());
    ASSERT_TRUE(ini.Load(path));
    // The fallback is true, so false can come only from a key that was really written.
    EXPECT_FALSE(
        ini.ReadBool(QStringLiteral("ExportPrepare"), QStringLiteral("TrustedOnly"), true));

    // Node fit: read and written; a value that is no number keeps the one in memory.
    WriteConfig(QStringLiteral("[ExportPrepare]\r\nNodeFit=maybe\r\n"));
    EXPECT_FALSE(TObjSettings(path, true).Prepare.NodeFit);
    WriteConfig(QStringLiteral("[ExportPrepare]\r\nNodeFit=1\r\n"));
    TObjSettings fit(path, true);
    EXPECT_TRUE(fit.Prepare.NodeFit);
    fit.Prepare.NodeFit = false;
    ASSERT_TRUE(fit.ConfigSave());
    // The value equals the default again, but the save still has to replace the 1 in the file.
    EXPECT_FALSE(TObjSettings(path, true).Prepare.NodeFit);
}
