/*
 * Checks how an XML calibration list is read and turned into rows. Text or raw bytes go into a
 * temporary file, XmlReadDocument parses it into a QDomDocument, and XmlLoadList turns that into a
 * result while its messages are collected. Three outcomes are kept apart: a missing attribute
 * costs one row, a value that does not convert stops the import, and a wrong root gives a message
 * and no rows. The XmlRead tests look mainly at which files are refused before any import.
 */
#include "MapTestSupport.h"

#include "RegionalFormat.h"
#include "TestSupport.h"
#include "UTextInput.h"
#include "UXmlImport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Messages keeps the reports in order, so a test can compare the whole list and notice an extra
// one.
struct TImportRun {
    TXmlImportResult Result;
    QStringList Messages;
};

TImportRun ImportDocument(const QDomDocument& document) {
    TImportRun run;
    run.Result = XmlLoadList(document, [&](const QString& m) { run.Messages << m; });
    return run;
}

// A failed read is recorded with EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that
// returns a value. The import then still runs on whatever the document holds.
TImportRun ImportFile(const QString& path) {
    QDomDocument document;
    QString error;
    EXPECT_TRUE(XmlReadDocument(path, document, &error)) << error.toStdString();
    return ImportDocument(document);
}

// A document of the given root's children, each element written as attribute pairs.
TImportRun ImportText(const QString& children,
                      const QString& root = QStringLiteral("Kestrovandel")) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.xml"));
    // Both texts go into one arg call, which fills the markers in a single pass. Chained calls
    // would also replace a %1 or %2 that happens to stand in the children.
    const QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<%1>\n%2\n</%1>\n")
            .arg(root, children);
    EXPECT_TRUE(WriteBytes(path, text.toUtf8()));
    return ImportFile(path);
}

// Returns true when the reader refuses the bytes. They are written as they are, so a test can
// supply broken encodings and zero bytes.
bool ReadFails(const QByteArray& bytes, QString& error) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.xml"));
    EXPECT_TRUE(WriteBytes(path, bytes));
    QDomDocument document;
    return !XmlReadDocument(path, document, &error);
}
} // namespace

TEST(XmlImport, FixturesInEveryEncodingImportTheCatalogueRows) {
    const std::vector<TCalibration> expected = {
        Expect(u"Базовое цикловое наполнение", 1, 3, 256, 3, 0, 8, "279E7F4E", 0, 0x75EF),
        Expect(u"Поправка циклового наполнения ДМРВ", 2, 3, 256, 128, 0, 1, "454C2B1C", 0, 0x7CF7),
        Expect(u"Поправка циклового наполнения по дросселю", 2, 2, 16, 128, -0.5, 1, "04030201", 2,
               0x7CF7),
        Expect(u"УОЗ для экономичного режима", 112, 3, 256, 2, 0, 1, "00000000", 1, 0x6AC8),
        Expect(u"Шаг квантования GBC", 23, 1, 1, 1, 0, 1, "14F847AA", 0, 0x6066, 341.13),
        Expect(u"Фаза впрыска", 61, 0, 0, 1, 0, 1, "7434E49D", 1, 0x64D3),
    };
    for (const char* name : {"map_utf8.xml", "map_cp1251.xml", "map_cp1251_nodecl.xml"}) {
        SCOPED_TRACE(name);
        const TImportRun run = ImportFile(MapFixture(QLatin1String(name)));
        EXPECT_TRUE(run.Result.RootFound);
        EXPECT_FALSE(run.Result.Aborted);
        EXPECT_EQ(run.Messages,
                  QStringList{QStringLiteral(
                      "Не могу определить address (Температура включения вентилятора)")});
        // The loop below indexes both lists up to expected.size(), so a shorter result has to end
        // the test here.
        ASSERT_EQ(run.Result.List.Items.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            ExpectSameCalibration(expected[i], run.Result.List.Items[i]);
            EXPECT_TRUE(run.Result.List.Items[i].IsLoaded);
        }
    }
}

TEST(XmlImport, MainCorrectionRowHidesItsAlternatives) {
    const QString one = QStringLiteral("graf=\"1D\" Делитель_шага=\"1\" Смещение=\"0\" Шаг=\"1\" "
                                       "Тип_тарировки=\"0\" address=\"1\"");
    // The main row stands between its alternatives, so it has to win over one read before it and
    // one read after it.
    const TImportRun run =
        ImportText(QStringLiteral("<Поправка_циклового_наполнения_по_дросселю %1/>"
                                  "<Поправка_циклового_наполнения %1/>"
                                  "<Поправка_циклового_наполнения__ДМРВ_ %1/>")
                       .arg(one));
    ASSERT_EQ(run.Result.List.Items.size(), 1u);
    EXPECT_EQ(run.Result.List.Items[0].Name, QStringLiteral("Поправка циклового наполнения"));
    EXPECT_EQ(run.Result.List.Items[0].Id, 2);
}

TEST(XmlImport, MissingNeededAttributesAreReportedAndSkipOnlyThatCalibration) {
    // Each case leaves out the attribute named in Missing. The needed set depends on graf: 1D asks
    // for Делитель_шага, 2D for the Y names plus Число_точек_по_оси_X, and 3D for
    // Число_графиков_по_оси_Z as well. An unknown graf such as XX is no error in itself, but
    // Тип_тарировки is still required.
    const struct {
        const char16_t* Attributes;
        const char16_t* Missing;
    } cases[] = {
        {u"Тип_тарировки=\"0\" address=\"1\"", u"graf"},
        {u"graf=\"1D\" Смещение=\"0\" Шаг=\"1\" Тип_тарировки=\"0\" address=\"1\"",
         u"Делитель_шага"},
        {u"graf=\"2D\" Делитель_шага_по_Y=\"1\" Смещение_по_оси_Y=\"0\" Шаг_по_Y=\"1\" "
         u"Тип_тарировки=\"0\" address=\"1\"",
         u"Число_точек_по_оси_X"},
        {u"graf=\"3D\" Число_точек_по_оси_X=\"4\" Делитель_шага_по_Y=\"1\" Смещение_по_оси_Y=\"0\" "
         u"Шаг_по_Y=\"1\" Тип_тарировки=\"0\" address=\"1\"",
         u"Число_графиков_по_оси_Z"},
        {u"graf=\"2D\" Число_точек_по_оси_X=\"4\" Делитель_шага_по_Y=\"1\" Смещение_по_оси_Y=\"0\" "
         u"Тип_тарировки=\"0\" address=\"1\"",
         u"Шаг_по_Y"},
        {u"graf=\"XX\" address=\"1\"", u"Тип_тарировки"},
    };
    for (const auto& c : cases) {
        const QString attributes = QString::fromUtf16(c.Attributes);
        const TImportRun run =
            ImportText(QStringLiteral("<Квантование_оборотов %1/><Фаза_впрыска graf=\"X\" "
                                      "Тип_тарировки=\"5\" address=\"ff\"/>")
                           .arg(attributes));
        EXPECT_EQ(run.Messages, QStringList{QStringLiteral("Не могу определить ") +
                                            QString::fromUtf16(c.Missing) +
                                            QStringLiteral(" (Квантование оборотов)")})
            << attributes.toStdString();
        ASSERT_EQ(run.Result.List.Items.size(), 1u) << "the import goes on";
        // An address is hexadecimal without a prefix: ff is 15 * 16 + 15 = 255.
        EXPECT_EQ(run.Result.List.Items[0].ByteAdress, 255);
        EXPECT_EQ(run.Result.List.Items[0].TypeTaring, 5);
    }
}

TEST(XmlImport, IdentifierBytesAndAddressForms) {
    // The identifier is cut into pairs from the left and the pairs are reversed: 4E 7F 9E 27
    // becomes 27 9E 7F 4E, and ABC, cut as AB and C, becomes CAB. No more than four pairs count,
    // so the trailing 05 of 0102030405 is dropped. A missing attribute gives eight zeros, while an
    // empty one stays empty.
    const struct {
        const char* Id; // null: no attribute
        const char* Address;
        const char* IdCtp;
        // FFFFFFFF fills all 32 bits, which reads as -1 in a signed number. An empty address and
        // the prefixed 0x10 both give 0, and the row is still imported.
        int32_t ByteAdress;
    } cases[] = {
        {"4E7F9E27", "75ef", "279E7F4E", 0x75EF},
        {nullptr, "75EF", "00000000", 0x75EF},
        {"ABC", "0x10", "CAB", 0},
        {"", "", "", 0},
        {"0102030405", "FFFFFFFF", "04030201", -1},
    };
    for (const auto& c : cases) {
        const QString id = c.Id ? QStringLiteral(" ID=\"%1\"").arg(QLatin1String(c.Id)) : QString();
        // graf is present but empty here, which is accepted, unlike a graf that is absent.
        const TImportRun run = ImportText(
            QStringLiteral("<Фаза_впрыска graf=\"\" Тип_тарировки=\"1\" address=\"%1\"%2/>")
                .arg(QLatin1String(c.Address), id));
        ASSERT_EQ(run.Result.List.Items.size(), 1u) << c.Address;
        EXPECT_EQ(run.Result.List.Items[0].IdCtp, QLatin1String(c.IdCtp)) << c.Address;
        EXPECT_EQ(run.Result.List.Items[0].ByteAdress, c.ByteAdress) << c.Address;
    }
}

TEST(XmlImport, ValueThatDoesNotConvertStopsTheWholeImportWithItsNameAndText) {
    // A valid calibration placed before the failing one. Without it an empty list would not show
    // that rows already read are thrown away.
    const QString good = QStringLiteral(
        "<Базовое_цикловое_наполнение graf=\"1D\" Делитель_шага=\"1\" Смещение=\"0\" Шаг=\"1\" "
        "Тип_тарировки=\"0\" address=\"1\"/>");
    // Hexadecimal forms such as 0x1 and $10 are refused in these attributes. The 0.5 case depends
    // on the regional format in force, since the same text converts in the test that switches to
    // English.
    const struct {
        const char16_t* Element;
        const char16_t* Attribute;
        const char16_t* Text;
    } cases[] = {
        {u"<Фаза_впрыска graf=\"1D\" Делитель_шага=\"1\" Смещение=\"0\" Шаг=\"0.5\" "
         u"Тип_тарировки=\"0\" address=\"1\"/>",
         u"Шаг", u"0.5"},
        {u"<Фаза_впрыска graf=\"2D\" Число_точек_по_оси_X=\"16a\" Делитель_шага_по_Y=\"1\" "
         u"Смещение_по_оси_Y=\"0\" Шаг_по_Y=\"1\" Тип_тарировки=\"0\" address=\"1\"/>",
         u"Число_точек_по_оси_X", u"16a"},
        {u"<Фаза_впрыска graf=\"X\" Тип_тарировки=\"один\" address=\"1\"/>", u"Тип_тарировки",
         u"один"},
        {u"<Фаза_впрыска graf=\"X\" Тип_тарировки=\"0x1\" address=\"1\"/>", u"Тип_тарировки",
         u"0x1"},
        {u"<Фаза_впрыска graf=\"2D\" Число_точек_по_оси_X=\"$10\" Делитель_шага_по_Y=\"1\" "
         u"Смещение_по_оси_Y=\"0\" Шаг_по_Y=\"1\" Тип_тарировки=\"0\" address=\"1\"/>",
         u"Число_точек_по_оси_X", u"$10"},
        {u"<Фаза_впрыска graf=\"X\" Тип_тарировки=\"1\" address=\"1\" "
         u"Обратный_мультипликативный=\"1 000\"/>",
         u"Обратный_мультипликативный", u"1 000"},
    };
    for (const auto& c : cases) {
        const TImportRun run = ImportText(good + QString::fromUtf16(c.Element));
        EXPECT_TRUE(run.Result.Aborted);
        EXPECT_TRUE(run.Result.List.Items.empty()) << "nothing half-imported";
        const QString reason = run.Result.AbortReason;
        EXPECT_TRUE(reason.contains(QString::fromUtf16(c.Attribute))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(QStringLiteral("Фаза впрыска"))) << reason.toStdString();
        EXPECT_TRUE(reason.contains(u'"' + QString::fromUtf16(c.Text) + u'"'))
            << reason.toStdString();
    }
}

TEST(XmlImport, RealsFollowTheRegionalSeparator) {
    const TRegionalFormat saved = Regional();
    SetRegional(TRegionalFormat::English());
    const TImportRun run = ImportText(QStringLiteral(
        "<Фаза_впрыска graf=\"1D\" Делитель_шага=\"2.5\" Смещение=\"-1e-3\" Шаг=\"0.5\" "
        "Тип_тарировки=\"0\" address=\"1\"/>"));
    const TImportRun comma = ImportText(
        QStringLiteral("<Фаза_впрыска graf=\"1D\" Делитель_шага=\"2,5\" Смещение=\"0\" Шаг=\"1\" "
                       "Тип_тарировки=\"0\" address=\"1\"/>"));
    // Restored before the first check, because a failing ASSERT leaves the test at once and would
    // hand the English format to later tests.
    SetRegional(saved);
    ASSERT_EQ(run.Result.List.Items.size(), 1u);
    EXPECT_DOUBLE_EQ(run.Result.List.Items[0].ValueDivision, 2.5);
    EXPECT_DOUBLE_EQ(run.Result.List.Items[0].ValueOffset, -0.001);
    EXPECT_DOUBLE_EQ(run.Result.List.Items[0].ValueStep, 0.5);
    // With the point as separator, 2,5 does not convert, and that stops the import.
    EXPECT_TRUE(comma.Result.Aborted);
}

TEST(XmlImport, RootWithAnotherNameIsReportedAndGivesNothing) {
    // The root differs from the expected one only in the case of its first letter, so the
    // comparison has to be case-sensitive.
    const TImportRun run =
        ImportText(QStringLiteral("<Фаза_впрыска graf=\"X\" Тип_тарировки=\"1\" address=\"1\"/>"),
                   QStringLiteral("kestrovandel"));
    EXPECT_FALSE(run.Result.RootFound);
    EXPECT_TRUE(run.Result.List.Items.empty());
    EXPECT_EQ(run.Messages, QStringList{QStringLiteral("Не найден корень XML")});

    const TImportRun empty = ImportDocument(QDomDocument());
    EXPECT_EQ(empty.Messages, QStringList{QStringLiteral("Не найден корень XML")});
}

TEST(XmlImport, OnlyDirectChildrenOfTheRootAreCalibrations) {
    // One calibration is wrapped in an unknown element and one sits inside a valid calibration;
    // neither may appear in the list.
    const TImportRun run = ImportText(QStringLiteral(
        "<Группа><Фаза_впрыска graf=\"X\" Тип_тарировки=\"1\" address=\"1\"/></Группа>"
        "<Квантование_оборотов graf=\"X\" Тип_тарировки=\"1\" address=\"2\">"
        "<Фаза_впрыска graf=\"X\" Тип_тарировки=\"1\" address=\"3\"/>text</Квантование_оборотов>"));
    ASSERT_EQ(run.Result.List.Items.size(), 1u);
    EXPECT_EQ(run.Result.List.Items[0].Id, 21);
}

TEST(XmlRead, BadFilesGiveAClearReasonNeverAnExpansion) {
    // Expanding c would give 8 * 10 * 10 = 800 characters. The error has to name ENTITY, so the
    // declaration is what gets reported.
    const QByteArray bomb =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE Kestrovandel [\n<!ENTITY a \"aaaaaaaaaa\">\n"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        "]>\n<Kestrovandel><Фаза_впрыска graf=\"&c;\"/></Kestrovandel>\n";
    const QByteArray external = "<?xml version=\"1.0\"?>\n<!DOCTYPE Kestrovandel [<!ENTITY x "
                                "SYSTEM \"file:///etc/passwd\">]>"
                                "\n<Kestrovandel>&x;</Kestrovandel>\n";
    // Declared but never used, and still refused: the declaration is enough.
    const QByteArray parameter = "<!DOCTYPE Kestrovandel [<!ENTITY % p \"x\">]>\n<Kestrovandel/>\n";
    const struct {
        // The case that begins with a zero byte uses QByteArrayLiteral, which keeps the full
        // length; built from a plain string it would end there and repeat the empty case.
        QByteArray Bytes;
        const char* Contains;
    } cases[] = {
        {bomb, "ENTITY"},
        {external, "ENTITY"},
        {parameter, "ENTITY"},
        {"<Kestrovandel>\n  <a>\n</Kestrovandel>\n", "строка 3"},
        {"<Kestrovandel attr=1/>", "строка 1, столбец"},
        {"", "строка"},
        {QByteArrayLiteral("\x00\x01\xFF\xFE garbage \x89PNG"), "строка"},
        {"<Kestrovandel/><Kestrovandel/>", "строка 1"},
        {"<Kestrovandel>&undeclared;</Kestrovandel>", "строка 1"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_TRUE(ReadFails(c.Bytes, error)) << c.Bytes.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.Contains))) << error.toStdString();
    }

    QString error;
    // A DOCTYPE without entities reads; an external DTD is never fetched.
    for (const char* text :
         {"<!DOCTYPE Kestrovandel>\n<Kestrovandel/>",
          "<!DOCTYPE Kestrovandel SYSTEM \"http://192.0.2.1/map.dtd\">\n<Kestrovandel/>"})
        EXPECT_FALSE(ReadFails(text, error)) << error.toStdString();
    QDomDocument document;
    EXPECT_FALSE(XmlReadDocument(QStringLiteral("/nonexistent/x.xml"), document, &error));
}

TEST(XmlRead, FiftyMegabyteFileImportsWithoutBuildingItAll) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.xml"));
    {
        // The inner block closes the file, so that all data is written out before the import opens
        // it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Kestrovandel>\n");
        const QByteArray filler = QStringLiteral("<Прочее graf=\"2D\" address=\"1A2B\" "
                                                 "Шаг=\"0,5\" Заполнитель=\"%1\"/>\n")
                                      .arg(QString(60, u'x'))
                                      .toUtf8();
        while (f.size() < 50ll * 1024 * 1024)
            f.write(filler);
        // The only calibration comes last, so it is found only if the import gets through the
        // whole file.
        f.write("<Фаза_впрыска graf=\"X\" Тип_тарировки=\"1\" address=\"64D3\"/>\n"
                "</Kestrovandel>\n");
    }
    const TImportRun run = ImportFile(path);
    ASSERT_EQ(run.Result.List.Items.size(), 1u);
    EXPECT_EQ(run.Result.List.Items[0].ByteAdress, 0x64D3);

    // Far beyond any map: refused before it is read (the file is sparse, it costs no disk).
    QFile f(path);
    ASSERT_TRUE(f.resize(kMaxXmlInputBytes + 1));
    QDomDocument document;
    QString error;
    EXPECT_FALSE(XmlReadDocument(path, document, &error));
    // The text is checked because the bytes added by resize would spoil the XML too, and the
    // refusal must be about size.
    EXPECT_TRUE(error.contains(QStringLiteral("слишком велик"))) << error.toStdString();
}
