#include "MapTestSupport.h"

#include "IniFile.h"
#include "RegionalFormat.h"
#include "TestSupport.h"
#include "UIniImport.h"
#include "UTextInput.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
TCalibrationList ImportText(const QString& text) {
    TIniFile ini;
    ini.LoadFromText(text);
    return IniLoadList(ini);
}

TCalibrationList ImportFile(const QString& path) {
    TIniFile ini;
    QString error;
    EXPECT_TRUE(LoadIniInput(path, ini, &error)) << error.toStdString();
    return IniLoadList(ini);
}

// One section for the catalogue row "Фаза впрыска" with the given extra lines.
QString Section(const QString& lines, const QString& name = QStringLiteral("\"Фаза впрыска\"")) {
    return QStringLiteral("[0B40]\nName=%1\n%2\n").arg(name, lines);
}
} // namespace

TEST(IniImport, HexPrefixedToInt) {
    const struct {
        const char* Text;
        int32_t Value;
    } cases[] = {{"0x000075EF", 0x75EF}, {"0x75ef", 0x75EF}, {"75EF", 0},
                 {"0X75EF", 0},          {"0x", 0},          {"", 0},
                 {"0xFFFFFFFF", -1},     {"0x12G4", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(HexPrefixedToInt(QLatin1String(c.Text)), c.Value) << c.Text;
}

TEST(IniImport, FixturesInWindows1251AndUtf8ImportTheCatalogueRows) {
    const std::vector<TCalibration> expected = {
        Expect(u"Базовое цикловое наполнение", 1, 3, 256, 3, 0, 8, "279E7F4E", 0, 0x75EF),
        Expect(u"Поправка циклового наполнения (ДМРВ)", 2, 3, 256, 128, 0, 1, "454C2B1C", 2,
               0x7CF7),
        Expect(u"УОЗ для экономичного режима", 112, 3, 16, 2, 0, 1, "9F792832", 1, 0x6AC8),
        Expect(u"Шаг квантования GBC", 23, 1, 1, 1, -4.25, 0.5, "14F847AA", 0, 0x6066, 341.13),
        Expect(u"Температура включения вентилятора", 101, 1, 1, 1, 41, 1, "09CAD904", 0, 0x60C9),
    };
    for (const char* name : {"map_cp1251.ini", "map_utf8_bom.ini"}) {
        SCOPED_TRACE(name);
        const TCalibrationList list = ImportFile(MapFixture(QLatin1String(name)));
        ASSERT_EQ(list.Items.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            ExpectSameCalibration(expected[i], list.Items[i]);
            EXPECT_TRUE(list.Items[i].IsLoaded);
        }
    }
}

TEST(IniImport, SectionRulesOfOneCalibration) {
    const QString base = QStringLiteral("Offset00=0x7434E49D\nAddr=0x000064D3\n");
    const struct {
        const char16_t* Lines;
        bool Imported;
        int32_t Length;
        int32_t Taring;
        int32_t Address;
    } cases[] = {
        {u"Type=2D", false, 0, 0, 0},
        {u"Type=2D\nPixelX=16", true, 16, 0, 0x64D3},
        {u"Type=2D\nPixelX=abc", false, 0, 0, 0},
        {u"Type=1D\nPixelX=16\nPixelY=16", true, 1, 0, 0x64D3},
        {u"Type=2D\nPixelX=16\nPixelY=16", true, 16, 0, 0x64D3},
        {u"Type=3D\nPixelX=16", true, 16, 0, 0x64D3},
        {u"Type=3D\nPixelX=16\nPixelY=8", true, 128, 0, 0x64D3},
        {u"Type=3D\nPixelX=16\nPixelY=x", false, 0, 0, 0},
        {u"Type=2D\nPixelX=$10", false, 0, 0, 0},
        {u"Type=3D\nPixelX=0x10\nPixelY=2", true, 32, 0, 0x64D3},
        {u"Type=1D\nFormat=0x0102", true, 1, 2, 0x64D3},
        {u"Type=1D\nFormat=12", true, 1, 12, 0x64D3},
        {u"Type=1D\nFormat=\"7\"", true, 1, 7, 0x64D3},
        {u"Type=1D\nFormat=abc", false, 0, 0, 0},
        {u"Type=1D\nFormat=0x", false, 0, 0, 0},
        {u"Type=1D\nFormat=0X12", false, 0, 0, 0},
        {u"Type=1D\nFormat=$12", false, 0, 0, 0},
        {u"Type=1D\nFormat=-3", true, 1, -3, 0x64D3},
        {u"Type=1D\nF_MulMul=1.000,5", false, 0, 0, 0},
        {u"Type=1D\nF_DivDiv=", false, 0, 0, 0},
        {u"Type=1D\nF_RevDiv=x", false, 0, 0, 0},
        {u"Type=1D\nF_Sub2nd=x", false, 0, 0, 0},
        {u"Type=1D\nF_Sub1st=1\nF_Sub2nd=x", true, 1, 0, 0x64D3},
    };
    for (const auto& c : cases) {
        const QString lines = QString::fromUtf16(c.Lines);
        const TCalibrationList list = ImportText(Section(base + lines));
        ASSERT_EQ(list.Items.size(), c.Imported ? 1u : 0u) << lines.toStdString();
        if (!c.Imported) continue;
        EXPECT_EQ(list.Items[0].ByteLength, c.Length) << lines.toStdString();
        EXPECT_EQ(list.Items[0].TypeTaring, c.Taring) << lines.toStdString();
        EXPECT_EQ(list.Items[0].ByteAdress, c.Address) << lines.toStdString();
    }

    // Without any one of the needed keys the section is not taken.
    for (const char* missing : {"Offset00", "Addr"}) {
        QString text = Section(base + QStringLiteral("Type=1D"));
        text.remove(
            QRegularExpression(QStringLiteral("%1=[^\\n]*\\n").arg(QLatin1String(missing))));
        EXPECT_TRUE(ImportText(text).Items.empty()) << missing;
    }
}

TEST(IniImport, AddressesIdentifiersAndQuotes) {
    const TCalibrationList list = ImportText(Section(
        QStringLiteral("Type=1D\nOffset00=xx\nAddr=75EF\nF_MulMul=\"0,5\"\nF_DivDiv=\"2.5\""),
        QStringLiteral("\"Фаза \"\"впрыска\"")));
    ASSERT_EQ(list.Items.size(), 1u);
    EXPECT_EQ(list.Items[0].Name, QStringLiteral("Фаза впрыска")) << "every quote removed";
    EXPECT_EQ(list.Items[0].IdCtp, QString());
    EXPECT_EQ(list.Items[0].ByteAdress, 0) << "no 0x prefix";
    EXPECT_DOUBLE_EQ(list.Items[0].ValueStep, 0.5);
    EXPECT_DOUBLE_EQ(list.Items[0].ValueDivision, 2.5);

    const TRegionalFormat saved = Regional();
    SetRegional(TRegionalFormat::English());
    const TCalibrationList english =
        ImportText(Section(QStringLiteral("Type=1D\nOffset00=0x1\nAddr=0x1\nF_MulMul=\"0,25\"")));
    SetRegional(saved);
    ASSERT_EQ(english.Items.size(), 1u);
    EXPECT_DOUBLE_EQ(english.Items[0].ValueStep, 0.25);
}

TEST(IniImport, CandidatesLastMatchWinsAndLetterCaseMatters) {
    const QString keys = QStringLiteral("Offset00=0x1\nAddr=0x%1\nType=%2\n");
    const QString text =
        QStringLiteral("[a]\nName=\"Фаза впрыска\"\nType=DIR\nOffset00=0x1\nAddr=0x1\n") +
        QStringLiteral("[b]\nName=\"Фаза_впрыска\"\n") + keys.arg(QStringLiteral("B"), "1D") +
        QStringLiteral("[c]\nName=\"Фаза впрыска.\"\n") + keys.arg(QStringLiteral("C"), "1D") +
        QStringLiteral("[d]\nName=\"фаза впрыска\"\n") + keys.arg(QStringLiteral("D"), "1D") +
        QStringLiteral("[e]\nName=\"Квантование оборотов\"\n") +
        keys.arg(QStringLiteral("E"), "1d") +
        QStringLiteral("[f]\nName=\"Квантование оборотов\"\n") +
        keys.arg(QStringLiteral("F"), "2D") + // rejected later: no PixelX
        QStringLiteral("[g]\nName=\"Поправка циклового наполнения\"\n") +
        keys.arg(QStringLiteral("10"), "1D") +
        QStringLiteral("[h]\nName=\"Поправка циклового наполнения (ДМРВ)\"\n") +
        keys.arg(QStringLiteral("11"), "1D");
    TIniFile ini;
    ini.LoadFromText(text);
    const TIniCandidates candidates = IniCandidates(ini);
    EXPECT_EQ(candidates.Sections, (QStringList{"b", "c", "d", "f", "g", "h"}));
    const TCalibrationList list = IniLoadList(ini);
    ASSERT_EQ(list.Items.size(), 2u);
    EXPECT_EQ(list.Items[0].Id, 2);
    EXPECT_EQ(list.Items[0].ByteAdress, 0x10) << "the alternatives are not looked up";
    EXPECT_EQ(list.Items[1].Id, 61);
    EXPECT_EQ(list.Items[1].ByteAdress, 0xC) << "the last matching section wins";
}

TEST(IniImport, DuplicateSectionsAnswerWithTheFirstAsTheProfileFunctionsDo) {
    const TCalibrationList list =
        ImportText(QStringLiteral("[X]\nName=\"Фаза впрыска\"\nType=1D\nOffset00=0x1\nAddr=0x1\n"
                                  "[x]\nName=\"Фаза впрыска\"\nType=1D\nOffset00=0x2\nAddr=0x2\n"));
    ASSERT_EQ(list.Items.size(), 1u);
    EXPECT_EQ(list.Items[0].ByteAdress, 1);
}

TEST(IniImport, BinaryOrUnreadableFilesAreRefusedEmptyOnesImportNothing) {
    QTemporaryDir dir;
    TIniFile ini;
    QString error;
    const QString binary = dir.filePath(QStringLiteral("garbage.ini"));
    ASSERT_TRUE(WriteBytes(binary, QByteArrayLiteral("\x7F"
                                                     "ELF\x02\x01\x01\0\0\0[0B40]\0Type=1D")));
    EXPECT_FALSE(LoadIniInput(binary, ini, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(LoadIniInput(dir.path(), ini, &error));

    const QString huge = dir.filePath(QStringLiteral("huge.ini"));
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(kMaxIniInputBytes + 1)); // sparse: no disk, no memory
    f.close();
    EXPECT_FALSE(LoadIniInput(huge, ini, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("слишком велик"))) << error.toStdString();

    const QString text = dir.filePath(QStringLiteral("text.ini"));
    ASSERT_TRUE(WriteBytes(text, "just some text\r\nwithout=sections\r\n"));
    EXPECT_TRUE(ImportFile(text).Items.empty());
    EXPECT_TRUE(ImportFile(dir.filePath(QStringLiteral("absent.ini"))).Items.empty());
}

TEST(IniImport, RealCtpMapsImport) {
    ORVALIS_REQUIRE_REALDATA();
    const QString maps = RealDataDir() + QStringLiteral("/maps/");

    const TCalibrationList dm = ImportFile(maps + QStringLiteral("cmgt_dm_bir_olt__dm_clear.ini"));
    ASSERT_EQ(dm.Items.size(), 17u);
    ExpectSameCalibration(
        Expect(u"Базовое цикловое наполнение", 1, 3, 256, 3, 0, 8, "279E7F4E", 0, 0x75EF),
        dm.Items[0]);
    std::vector<int32_t> ids;
    for (const TCalibration& c : dm.Items)
        ids.push_back(c.Id);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 11, 2, 112, 111, 113, 21, 22, 23, 24, 41, 42, 61, 81,
                                         82, 101, 102}));
    const TCalibration& gbcStep = dm.Items[8];
    EXPECT_EQ(gbcStep.TypeTable, 1);
    EXPECT_DOUBLE_EQ(gbcStep.CoefRevMyl, 341.13);
    const TCalibration& reverseIdle = dm.Items[14];
    EXPECT_DOUBLE_EQ(reverseIdle.ValueStep, 51.2);
    EXPECT_DOUBLE_EQ(reverseIdle.ValueDivision, 256);
    EXPECT_EQ(reverseIdle.ByteLength, 32);
    const TCalibration& fanOn = dm.Items[15];
    EXPECT_DOUBLE_EQ(fanOn.ValueOffset, 40);

    const TCalibrationList j5 =
        ImportFile(maps + QStringLiteral("cmgt_dm_bir_olt__utils_j5ls_v43_clear.ini"));
    ASSERT_EQ(j5.Items.size(), 11u);
    EXPECT_EQ(j5.Items[0].Id, 1);
    EXPECT_EQ(j5.Items[1].Id, 2);
    EXPECT_EQ(j5.Items[1].Name, QStringLiteral("Поправка циклового наполнения"));
}
