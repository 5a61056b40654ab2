#include "MapTestSupport.h"

#include "IniFile.h"
#include "RegionalFormat.h"
#include "TestSupport.h"
#include "UAppSettings.h"
#include "UMapChecks.h"
#include "UMapFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class RegionalScope {
public:
    explicit RegionalScope(const TRegionalFormat& format) : Saved(Regional()) {
        SetRegional(format);
    }
    ~RegionalScope() { SetRegional(Saved); }

private:
    TRegionalFormat Saved;
};

QString WriteText(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(WriteBytes(path, text));
    return path;
}

TCalibrationList LoadText(const QByteArray& text) {
    QTemporaryDir dir;
    TCalibrationList list;
    EXPECT_TRUE(LoadMap(WriteText(dir, QStringLiteral("m.ovm"), text), list));
    return list;
}
} // namespace

TEST(NormalizeName, KeepsLettersDigitsAndCyrillicCollapsesTheRest) {
    const struct {
        const char16_t* In;
        const char16_t* Out;
    } cases[] = {
        {u"Поправка_циклового_наполнения__ДМРВ_", u"Поправка циклового наполнения ДМРВ"},
        {u"Поправка циклового наполнения (ДМРВ)", u"Поправка циклового наполнения ДМРВ"},
        {u"  Abc9 zZ  ", u"Abc9 zZ"},
        {u"a\t\r\nb\"c'd", u"a b c d"},
        {u"x\u00BFy\u00C0z\u00FF\u0100", u"x y\u00C0z\u00FF\u0100"},
        {u"Д.К.GBC", u"Д К GBC"},
        {u"___", u""},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeName(QString::fromUtf16(c.In)), QString::fromUtf16(c.Out))
            << QString::fromUtf16(c.In).toStdString();
}

TEST(MapNumbers, IntegersAreDecimalOrZeroXHexRealsMustBeFinite) {
    const struct {
        const char* Text;
        bool Any;     // decimal, or hexadecimal after "0x"/"0X"
        bool Decimal; // decimal only
        int32_t Value;
    } ints[] = {
        {"12", true, true, 12},          {"-7", true, true, -7},
        {"+3", true, true, 3},           {"0x1F", true, false, 31},
        {"0X1f", true, false, 31},       {"0xFFFFFFFF", true, false, -1},
        {"$1F", false, false, 0},        {"-0x10", false, false, 0},
        {"0x", false, false, 0},         {"0xG1", false, false, 0},
        {"1 2", false, false, 0},        {"", false, false, 0},
        {"2147483648", false, false, 0},
    };
    for (const auto& c : ints) {
        int32_t v = 0;
        EXPECT_EQ(ParseInteger(QLatin1String(c.Text), v), c.Any) << c.Text;
        if (c.Any) {
            EXPECT_EQ(v, c.Value) << c.Text;
        }
        v = 0;
        EXPECT_EQ(ParseDecimalInteger(QLatin1String(c.Text), v), c.Decimal) << c.Text;
        if (c.Decimal) {
            EXPECT_EQ(v, c.Value) << c.Text;
        }
    }

    RegionalScope english(TRegionalFormat::English());
    for (const char* text : {"1e999", "-1e999", "1,5", ""}) {
        double v = 7;
        EXPECT_FALSE(ParseRegionalReal(QLatin1String(text), v)) << text;
        EXPECT_EQ(v, 7) << text;
    }
    double v = 0;
    EXPECT_TRUE(ParseRegionalReal(QStringLiteral("-1.5E-7"), v));
    EXPECT_DOUBLE_EQ(v, -1.5e-7);
}

TEST(MapFile, WritesGlobalThenSectionsWithKeysInOrder) {
    TCalibrationList list;
    list.Add(SampleCalibration(5));
    const QStringList expected = {
        QStringLiteral("[Global]"),
        QStringLiteral("Count=1"),
        QStringLiteral("SectionName=Calibr_"),
        QStringLiteral("[Calibr_0]"),
        QStringLiteral("Name=Поправка циклового наполнения 5"),
        QStringLiteral("Id=5"),
        QStringLiteral("IdCtp=454C2B1C"),
        QStringLiteral("ByteAdress=31996"),
        QStringLiteral("ByteLength=256"),
        QStringLiteral("TypeTaring=3"),
        QStringLiteral("TypeTable=2"),
        QStringLiteral("ValueStep=0,093"),
        QStringLiteral("ValueOffset=-40,5"),
        QStringLiteral("ValueDivision=128"),
        QStringLiteral("CoefRevMyl=355,55555556"),
    };
    EXPECT_EQ(MapToText(list), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

TEST(MapFile, RoundTripsUnderEitherSeparatorInWindows1251) {
    for (const TRegionalFormat& format : {TRegionalFormat::Russian(), TRegionalFormat::English()}) {
        RegionalScope scope(format);
        QTemporaryDir dir;
        TCalibrationList list;
        for (int id : {1, 2, 112})
            list.Add(SampleCalibration(id));
        list.Items[1].ValueStep = 1e-7; // scientific form
        list.Items[2].Name = QStringLiteral("Имя \"в кавычках\"");
        list.Items[2].IdCtp = QStringLiteral("\n[Global]");
        const QString path = dir.filePath(QStringLiteral("map.ovm"));
        ASSERT_TRUE(SaveMap(list, path));
        EXPECT_FALSE(ReadBytes(path).startsWith("\xEF\xBB\xBF")) << "Cyrillic fits Windows-1251";
        TCalibrationList back;
        ASSERT_TRUE(LoadMap(path, back));
        ASSERT_EQ(back.Items.size(), 3u);
        // A line break cannot live in an INI value; it must not break the file apart either:
        // it becomes a blank, which reads back like any other.
        list.Items[2].IdCtp = QStringLiteral(" [Global]");
        for (size_t i = 0; i < 3; ++i) {
            ExpectSameCalibration(list.Items[i], back.Items[i]);
            EXPECT_TRUE(back.Items[i].IsLoaded);
        }
    }
}

TEST(MapFile, NameOutsideWindows1251IsWrittenAsUtf8AndReadsBack) {
    QTemporaryDir dir;
    TCalibrationList list;
    list.Add(SampleCalibration(1));
    list.Items[0].Name = QStringLiteral("Ελληνικά 日本 и кириллица");
    const QString path = dir.filePath(QStringLiteral("map.ovm"));
    ASSERT_TRUE(SaveMap(list, path));
    EXPECT_TRUE(ReadBytes(path).startsWith("\xEF\xBB\xBF"));
    TCalibrationList back;
    ASSERT_TRUE(LoadMap(path, back));
    ASSERT_EQ(back.Items.size(), 1u);
    ExpectSameCalibration(list.Items[0], back.Items[0]);
}

TEST(MapFile, ReaderFallsBackAndDropsNamelessSections) {
    // Russian regional settings: a point does not parse.
    const TCalibrationList list = LoadText("[global]\r\ncount=6\r\nSectionName=Map_\r\n"
                                           "[Map_0]\r\nName=\"В кавычках\"\r\nId=0x1F\r\n"
                                           "ByteAdress=0X10\r\nByteLength=12a\r\n"
                                           "ValueStep=0.5\r\nValueOffset=\r\nValueDivision=2,5\r\n"
                                           "[Map_1]\r\nId=7\r\n"
                                           "[Map_3]\r\nName=Третья\r\nTypeTable=x\r\n"
                                           "Id=$1F\r\nValueStep=1e999\r\n"
                                           "[Map_9]\r\nName=За пределами Count\r\n");
    ASSERT_EQ(list.Items.size(), 2u);
    const TCalibration& a = list.Items[0];
    EXPECT_EQ(a.Name, QStringLiteral("В кавычках"));
    EXPECT_EQ(a.Id, 31);
    EXPECT_EQ(a.ByteAdress, 16);
    EXPECT_EQ(a.ByteLength, 0);
    EXPECT_EQ(a.IdCtp, QStringLiteral("00000000"));
    EXPECT_DOUBLE_EQ(a.ValueStep, 1.0);
    EXPECT_DOUBLE_EQ(a.ValueOffset, 0.0);
    EXPECT_DOUBLE_EQ(a.ValueDivision, 2.5);
    EXPECT_EQ(list.Items[1].Name, QStringLiteral("Третья"));
    EXPECT_EQ(list.Items[1].TypeTable, 0);
    EXPECT_EQ(list.Items[1].Id, -1) << "only 0x marks hexadecimal";
    EXPECT_DOUBLE_EQ(list.Items[1].ValueStep, 1.0) << "no double holds it";

    RegionalScope english(TRegionalFormat::English());
    const TCalibrationList en = LoadText("[Global]\nCount=1\nSectionName=C\n[C0]\nName=n\n"
                                         "ValueStep=0,5\nValueOffset=0.25\n");
    ASSERT_EQ(en.Items.size(), 1u);
    EXPECT_DOUBLE_EQ(en.Items[0].ValueStep, 1.0);
    EXPECT_DOUBLE_EQ(en.Items[0].ValueOffset, 0.25);
}

// A hand-edited map in Windows-1251 whose last value ends in a Cyrillic letter, with no final
// line end, keeps that letter (and with it the calibration).
TEST(MapFile, LastCyrillicLetterWithoutLineEndIsKept) {
    const TCalibrationList list =
        LoadText("[Global]\r\nCount=1\r\nSectionName=Calibr_\r\n[Calibr_0]\r\nName=\xC4");
    ASSERT_EQ(list.Items.size(), 1u);
    EXPECT_EQ(list.Items[0].Name, QStringLiteral("Д"));
}

TEST(MapFile, EmptyOrHostileInputGivesAnEmptyListQuickly) {
    for (const QByteArray& text :
         {QByteArray(), QByteArray("[Calibr_0]\nName=x\n"), QByteArray("[Global]\nCount=0\n"),
          QByteArray("[Global]\nCount=-3\nSectionName=Calibr_\n[Calibr_0]\nName=x\n"),
          QByteArray("[Global]\nCount=1\nSectionName=Calibr_\n[Calibr_00]\nName=x\n"),
          QByteArray("[Global]\nCount=$1\nSectionName=Calibr_\n[Calibr_0]\nName=x\n")})
        EXPECT_TRUE(LoadText(text).Items.empty()) << text.toStdString();

    QElapsedTimer timer;
    timer.start();
    const TCalibrationList huge =
        LoadText("[Global]\nCount=2147483647\nSectionName=Calibr_\n[Calibr_7]\nName=x\n");
    EXPECT_EQ(huge.Items.size(), 1u);
    EXPECT_LT(timer.elapsed(), 5000) << "a huge Count must not walk absent sections";
}

TEST(MapFile, UnreadableOrBinaryFilesAreReportedMissingOnesAreEmpty) {
    QTemporaryDir dir;
    TCalibrationList list;
    QString error;
    EXPECT_TRUE(LoadMap(dir.filePath(QStringLiteral("absent.ovm")), list, &error));
    EXPECT_TRUE(list.Items.empty());

    const QString binary = WriteText(dir, QStringLiteral("bin.ovm"),
                                     QByteArrayLiteral("[Global]\nCount=1\n\0\x01\x02\xFF"));
    EXPECT_FALSE(LoadMap(binary, list, &error));
    EXPECT_FALSE(error.isEmpty());

    error.clear();
    EXPECT_FALSE(LoadMap(dir.path(), list, &error)) << "a folder is not a map";
    EXPECT_FALSE(error.isEmpty());
}

TEST(MapFile, SaveReplacesTheWholeFileAndFailsCleanly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.ovm"));
    TCalibrationList three;
    for (int id : {1, 2, 3})
        three.Add(SampleCalibration(id));
    ASSERT_TRUE(SaveMap(three, path));
    TCalibrationList one;
    one.Add(SampleCalibration(9));
    ASSERT_TRUE(SaveMap(one, path));
    EXPECT_FALSE(ReadBytes(path).contains("Calibr_1")) << "nothing of the old map survives";

    // A plain file used as a folder cannot hold a map, whoever runs the test.
    const QString file = WriteText(dir, QStringLiteral("plain"), "x");
    QString error;
    EXPECT_FALSE(SaveMap(one, file + QStringLiteral("/map.ovm"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadBytes(file), QByteArray("x"));
}

TEST(MapGrid, RowsRoundTripAndCellsThatDoNotParseKeepDefaults) {
    TMemoryGrid grid(4);
    TCalibration c = SampleCalibration(7);
    c.Name = QStringLiteral("УОЗ_для_работы_с_ДК");
    c.GridSave(grid, 1);
    EXPECT_EQ(grid.Cell(0, 1), QStringLiteral("УОЗ для работы с ДК"));
    EXPECT_EQ(grid.Cell(5, 1), QStringLiteral("31998")) << "addresses show in decimal";
    EXPECT_EQ(grid.Cell(7, 1), QStringLiteral("0,093"));

    grid.Rows[2] = QStringList{QStringLiteral("Набрано_вручную"),
                               QStringLiteral("x"),
                               QString(),
                               QStringLiteral("2"),
                               QStringLiteral(""),
                               QStringLiteral("0x10"),
                               QStringLiteral("5"),
                               QStringLiteral("0.5"),
                               QStringLiteral("-1,5"),
                               QStringLiteral("abc"),
                               QStringLiteral("1E-7")};
    grid.Rows[3] = QStringList(kGridColumnCount, QStringLiteral("entry row"));

    const TCalibrationList list = GridToList(grid);
    ASSERT_EQ(list.Items.size(), 2u) << "the entry row is never taken";
    TCalibration expected = c;
    expected.Name = QStringLiteral("УОЗ для работы с ДК");
    ExpectSameCalibration(expected, list.Items[0]);

    const TCalibration& typed = list.Items[1];
    EXPECT_EQ(typed.Name, QStringLiteral("Набрано_вручную")) << "typed names are kept as typed";
    EXPECT_EQ(typed.Id, -1);
    EXPECT_EQ(typed.IdCtp, QString());
    EXPECT_EQ(typed.TypeTable, 2);
    EXPECT_EQ(typed.TypeTaring, 0);
    EXPECT_EQ(typed.ByteAdress, 16);
    EXPECT_EQ(typed.ByteLength, 5);
    EXPECT_DOUBLE_EQ(typed.ValueStep, 1.0);
    EXPECT_DOUBLE_EQ(typed.ValueOffset, -1.5);
    EXPECT_DOUBLE_EQ(typed.ValueDivision, 1.0);
    EXPECT_DOUBLE_EQ(typed.CoefRevMyl, 1e-7);
    EXPECT_TRUE(typed.IsLoaded);

    EXPECT_TRUE(GridToList(TMemoryGrid(2)).Items.empty());
    EXPECT_TRUE(GridToList(TMemoryGrid(1)).Items.empty());
}

TEST(MapChecks, FirstSharedIdAndItsMessage) {
    TCalibrationList list;
    for (int id : {4, 7, 9, 7, 4})
        list.Add(SampleCalibration(id));
    int32_t id = 0;
    ASSERT_TRUE(FindDuplicateId(list, id));
    EXPECT_EQ(id, 4) << "the first description is compared first";
    list.Items.pop_back();
    ASSERT_TRUE(FindDuplicateId(list, id));
    EXPECT_EQ(id, 7);
    list.Items.pop_back();
    EXPECT_FALSE(FindDuplicateId(list, id));

    EXPECT_EQ(DuplicateIdMessage(-1),
              QStringLiteral("Внимание! В таблице две или более калибровок с одинаковым Id (-1).\n"
                             "\rПоле id должно быть уникальным! Оставьте по одной калибровке для "
                             "каждого Id."));
}

TEST(AppSettings, FoldersDefaultToTheProgramFolderAndBecomeFullPaths) {
    QTemporaryDir home;
    qputenv("ORVALIS_HOME", home.path().toUtf8());
    const QString appDir = QDir(home.path()).absolutePath() + u'/';
    EXPECT_EQ(AppSettingsPath(), appDir + QStringLiteral("config_me.ini"));

    const QString path = AppSettingsPath();
    ASSERT_TRUE(WriteBytes(path, "; mine\r\n[Pathes]\r\nOpenXml=/tmp/a/../b\r\n"
                                 "OpenIni=rel/dir/\r\n[Other]\r\nKeep=1\r\n"));
    const TAppSettings s = LoadAppSettings(path);
    EXPECT_EQ(s.Pathes.OpenXml, QStringLiteral("/tmp/b/"));
    EXPECT_EQ(s.Pathes.OpenIni, QDir::current().absoluteFilePath(QStringLiteral("rel/dir")) + u'/');
    EXPECT_EQ(s.Pathes.OpenCalibr, appDir);
    EXPECT_EQ(s.Pathes.SaveCalibr, appDir);

    ASSERT_TRUE(SaveAppSettings(s, path));
    const QString text = QString::fromLatin1(ReadBytes(path));
    EXPECT_TRUE(text.startsWith(QStringLiteral("; mine\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("SaveCalibr=") + appDir));
    EXPECT_TRUE(text.contains(QStringLiteral("[Other]\r\nKeep=1")));
    EXPECT_LT(text.indexOf(QStringLiteral("OpenCalibr=")),
              text.indexOf(QStringLiteral("SaveCalibr=")));

    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("configs")));
    EXPECT_EQ(AppSettingsPath(), appDir + QStringLiteral("configs/config_me.ini"));
    qunsetenv("ORVALIS_HOME");

    EXPECT_EQ(FileTitle(QStringLiteral("/maps/my.map.v2.ovm")), QStringLiteral("my.map.v2"));
    EXPECT_EQ(FileFolder(QStringLiteral("/maps/my.ovm")), QStringLiteral("/maps/"));
}
