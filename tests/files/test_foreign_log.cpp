#include "ForeignFixture.h"
#include "TestSupport.h"
#include "TextCodec.h"
#include "UForeignLogImport.h"
#include "UObjFileLogImport.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {
const QString kLayout = QStringLiteral("Бортовой журнал (85 колонок, ;)");

QByteArray Cp1251(const QString& text) {
    QByteArray bytes;
    EXPECT_TRUE(EncodeCp1251(text, bytes));
    return bytes;
}

// Every field of a sample as "name=value", floats exactly, so a mismatch names its field.
QStringList AllFields(const TObjLogItem& item) {
    QStringList out;
    for (int c = 0; c < kLogColumnCount; ++c) {
        QString value;
        std::visit(
            [&](auto member) {
                if constexpr (std::is_same_v<decltype(item.*member), const float&>)
                    value = QString::number(static_cast<double>(item.*member), 'g', 9);
                else
                    value = QString::number(static_cast<int64_t>(item.*member));
            },
            LogColumns()[static_cast<size_t>(c)].Field);
        out << LogColumnCaption(c) + u'=' + value;
    }
    out << QStringLiteral("FlagLastAdsorber=%1").arg(item.FlagLastAdsorber);
    return out;
}

// A general log of these bytes, read with the tuner's default format.
TObjFileLogImport ReadLog(const QByteArray& bytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("drive.csv"));
    EXPECT_TRUE(WriteBytes(path, bytes));
    return TObjFileLogImport(path, false);
}

class ForeignLogTest : public ::testing::Test {
protected:
    QTemporaryDir Home; // the program folder: no table of the user's unless a test writes one
    void SetUp() override { qputenv("ORVALIS_HOME", Home.path().toUtf8()); }
    void TearDown() override { qunsetenv("ORVALIS_HOME"); }
};

// The fixture's third data line, as the reader must give it: the fields of the layout filled,
// every other field as in a new sample.
TObjLogItem ThirdLine() {
    TObjLogItem e;
    e.CounterTime = 124; // 1.235 s: 123.5 hundredths, the half to the even neighbour
    e.ItemTWAT = 87;
    e.ItemALF = 14.6f;
    e.ItemRPM = 860;
    e.ItemRPM_hh = 850;
    e.ItemRHH_want = 31;
    e.ItemRHH = 32;
    e.ItemKoef = 1.012f;
    e.ItemYOZ = 12.5f;
    e.ItemVoltage = 14.1f;
    e.ItemRPM_hh_want = 850;
    e.ItemO2Voltage = 0.108f;
    e.ItemTimeInject = 2.864f;
    e.ItemFlowAirMass = 9.8f;
    e.ItemFlowAirCycle = 96.4f;
    e.ItemFlowFuelHourly = 0.6f;
    e.FlagEngine = true; // "Флаг выключения двигателя" is нет
    e.FlagHH = true;
    e.FlagO2Zone = true;
    e.FlagO2LastStatus = true;
    e.FlagO2Start = true;
    return e;
}
} // namespace

TEST(ForeignLayoutTable, ShippedTableParsesAndIsFoundBesideTheProgram) {
    const QByteArray source = ReadBytes(QStringLiteral(ORVALIS_FOREIGN_TABLE));
    TForeignLayoutTable table;
    QString error;
    ASSERT_TRUE(ParseForeignLayouts(DecodeText(source), QStringLiteral("t"), table, &error))
        << error.toStdString();
    ASSERT_EQ(table.Layouts.size(), 1u);
    EXPECT_EQ(table.Layouts[0].Name, kLayout);
    ASSERT_EQ(table.Layouts[0].Columns.size(), 36u);
    QStringList inverted;
    for (const TForeignColumn& c : table.Layouts[0].Columns)
        if (c.Inverted) inverted << c.Caption;
    EXPECT_EQ(inverted, QStringList{QStringLiteral("Флаг выключения двигателя")});

    // The test runs from the build's program folder, where the build puts the table.
    const QStringList files = ForeignLayoutFiles();
    ASSERT_FALSE(files.isEmpty());
    EXPECT_EQ(QFileInfo(files[0]).fileName(), QStringLiteral("foreign_logs.txt"));
    EXPECT_EQ(ReadBytes(files[0]), source);
}

TEST(ForeignLayoutTable, ParseIsStrictAndNamesTheLine) {
    const QString required = QStringLiteral("R | ItemRPM | integer\n"
                                            "D | ItemDros | integer\n"
                                            "Y | ItemYOZ | real\n"
                                            "K | ItemKoef | real\n"
                                            "T | ItemTimeInject | real\n"
                                            "C | ItemFlowAirCycle | real\n"
                                            "X | FlagDetonation | flag\n");
    const QString layout = QStringLiteral("[B]\n") + required; // extra lines are line 9 on
    const struct {
        QString Text;
        QString Error;
    } cases[] = {
        {QStringLiteral("# comment\nR | ItemRPM | integer\n"),
         QStringLiteral("строка 2: заголовок до названия формата в квадратных скобках")},
        {QStringLiteral("[ ]\n"), QStringLiteral("строка 1: пустое название формата")},
        // "A" came from the file read before.
        {layout + QStringLiteral("[A]\n"), QStringLiteral("строка 9: формат \"A\" уже есть")},
        {layout + QStringLiteral("Q | ItemRMP | integer\n"),
         QStringLiteral("строка 9: неизвестное поле \"ItemRMP\"")},
        {layout + QStringLiteral("Q | AdditRtNum | integer\n"),
         QStringLiteral("строка 9: неизвестное поле \"AdditRtNum\"")},
        {layout + QStringLiteral("Q | ItemTAIR | int\n"),
         QStringLiteral("строка 9: неизвестный вид \"int\" (real, integer, flag, seconds)")},
        {layout + QStringLiteral("Q | ItemVoltage | integer\n"),
         QStringLiteral("строка 9: вид \"integer\" не подходит полю ItemVoltage")},
        {layout + QStringLiteral("Q | FlagHH | real\n"),
         QStringLiteral("строка 9: вид \"real\" не подходит полю FlagHH")},
        {layout + QStringLiteral("Q | ItemSpeed | integer | inverted\n"),
         QStringLiteral("строка 9: inverted бывает только у вида flag")},
        {layout + QStringLiteral("Q | FlagHH | flag | invert\n"),
         QStringLiteral("строка 9: \"invert\" в конце строки: там может быть только inverted")},
        {layout + QStringLiteral("Q | FlagHH\n"),
         QStringLiteral("строка 9: ожидается \"заголовок | поле | вид\", у флага можно \"| "
                        "inverted\" в конце")},
        {layout + QStringLiteral(" | FlagHH | flag\n"),
         QStringLiteral("строка 9: пустой заголовок")},
        {layout + QStringLiteral("R | ItemTAIR | integer\n"),
         QStringLiteral("строка 9: заголовок \"R\" уже есть в формате \"B\"")},
        {QStringLiteral("[C]\nR | ItemRPM | integer\n\n[D]\n") + required,
         QStringLiteral("строка 1: в формате \"C\" нет полей ItemDros, ItemYOZ, ItemKoef, "
                        "ItemTimeInject, ItemFlowAirCycle, FlagDetonation")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        TForeignLayoutTable table;
        QString error;
        ASSERT_TRUE(ParseForeignLayouts(QStringLiteral("[A]\n") + required, QStringLiteral("a"),
                                        table, &error));
        EXPECT_FALSE(ParseForeignLayouts(c.Text, QStringLiteral("t.txt"), table, &error));
        EXPECT_EQ(error, QStringLiteral("t.txt, ") + c.Error);
        EXPECT_EQ(table.Layouts.size(), 1u); // left as it was
    }

    // Comments, blank lines, CR LF, alternative captions of one field, a caption that two
    // layouts share.
    TForeignLayoutTable table;
    QString error;
    const QString good = QStringLiteral("# two layouts\r\n\r\n[A]\r\n") + required +
                         QStringLiteral("  Speed (km/h) |ItemSpeed|integer  \r\nSpeed, km/h | "
                                        "ItemSpeed | integer\r\n[B]\r\n") +
                         required +
                         QStringLiteral("Stop | FlagEngine | flag | inverted\r\nTime | "
                                        "CounterTime | seconds\r\n");
    ASSERT_TRUE(ParseForeignLayouts(good, QStringLiteral("t"), table, &error))
        << error.toStdString();
    ASSERT_EQ(table.Layouts.size(), 2u);
    EXPECT_EQ(table.Layouts[0].Columns.size(), 9u);
    EXPECT_EQ(table.Layouts[0].Columns[7].Caption, QStringLiteral("Speed (km/h)"));
    EXPECT_TRUE(table.Layouts[1].Columns[7].Inverted);
    EXPECT_EQ(table.Layouts[1].Columns[8].Kind, TForeignKind::Seconds);
}

TEST_F(ForeignLogTest, MapsTheLayoutsCaptionsOntoTheSample) {
    const TObjFileLogImport r = ReadLog(TForeignFixture().Bytes());
    ASSERT_EQ(r.GetError(), QString());
    EXPECT_TRUE(r.IsParsed);
    EXPECT_EQ(r.GetLayoutName(), kLayout);
    EXPECT_EQ(r.GetCountErrorImported(), 0u);
    ASSERT_EQ(r.GetLogList().ItemCount(), 14);
    EXPECT_EQ(AllFields(r.GetLogList().Items[2]), AllFields(ThirdLine()));

    // The inverted flag: да in the first line is an engine that is not running.
    EXPECT_FALSE(r.GetLogList().Items[0].FlagEngine);
    EXPECT_TRUE(r.GetLogList().Items[1].FlagEngine);

    // Captions in file order; each maps to the tuner's column of its field, ignored ones to -1.
    ASSERT_EQ(r.GetCaption().size(), 35);
    EXPECT_EQ(r.GetCaption()[5], QStringLiteral("Обороты двигателя (об/мин)"));
    const TLogCaptionIndex& index = r.GetCaptionIndex();
    ASSERT_EQ(index.size(), 35u);
    EXPECT_EQ(index[0], -1); // "Время", a row counter
    EXPECT_EQ(index[1], 0);
    EXPECT_EQ(index[5], 20);
    EXPECT_EQ(index[20], -1); // trip data
    EXPECT_EQ(index[22], 33); // the inverted engine flag fills "Работа двигателя"
    EXPECT_EQ(index[34], -1); // "АЦП ..."
}

TEST_F(ForeignLogTest, FieldsThatDoNotReadRejectTheirLineOnlyInMappedColumns) {
    const struct {
        const char* Caption;
        QByteArray Text;
        bool Accepted;
    } cases[] = {
        // A spreadsheet turned a number into a date.
        {"Соотношение воздух/топливо", Cp1251(QStringLiteral("12.мар")), false},
        {"Пробег за поездку (км)", Cp1251(QStringLiteral("12.мар")), true},
        {"АЦП датчика детонации (В)", "n/a", true},
        {"Флаг ошибки датчика кислорода", "", true},
        {"Время", "x", true},
        // Reals: the log's own decimal point only; an exponent is a number.
        {"Напряжение бортсети (В)", "14,2", false},
        {"Угол опережения зажигания (°ПКВ)", "1.5E1", true},
        {"Цикловой расход воздуха (мг\\такт)", "", false},
        {"Цикловой расход воздуха (мг\\такт)", "nan", false},
        // Integers: whole numbers in the field's range.
        {"Положение дроссельной заслонки (%)", "255", true},
        {"Положение дроссельной заслонки (%)", "256", false},
        {"Положение дроссельной заслонки (%)", "-1", false},
        {"Температура охлаждающей жидкости (°C)", "-40", true},
        {"Температура охлаждающей жидкости (°C)", "-32769", false},
        {"Обороты двигателя (об/мин)", "65535", true},
        {"Обороты двигателя (об/мин)", "65536", false},
        {"Обороты двигателя (об/мин)", "2040.0", false},
        {"Обороты двигателя (об/мин)", "99999999999999999999", false},
        // Flags: да/нет, 1/0.
        {"Флаг холостого хода", "1", true},
        {"Флаг холостого хода", "0", true},
        {"Флаг холостого хода", Cp1251(QStringLiteral("Да")), false},
        {"Флаг холостого хода", Cp1251(QStringLiteral("да ")), false},
        {"Флаг холостого хода", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Caption) + " = " + c.Text.toStdString());
        TForeignFixture f;
        f.Set(4, QString::fromUtf8(c.Caption), c.Text);
        const TObjFileLogImport r = ReadLog(f.Bytes());
        EXPECT_EQ(r.GetLogList().ItemCount(), c.Accepted ? 14 : 13);
        EXPECT_EQ(r.GetCountErrorImported(), c.Accepted ? 0u : 1u);
    }

    TForeignFixture f;
    f.Set(4, QStringLiteral("Температура охлаждающей жидкости (°C)"), "-40");
    f.Set(4, QStringLiteral("Флаг Обнаружена детонация"), "1");
    f.Set(4, QStringLiteral("Флаг выключения двигателя"), "1");
    const TObjFileLogImport r = ReadLog(f.Bytes());
    ASSERT_EQ(r.GetLogList().ItemCount(), 14);
    EXPECT_EQ(r.GetLogList().Items[3].ItemTWAT, -40);
    EXPECT_TRUE(r.GetLogList().Items[3].FlagDetonation);
    EXPECT_FALSE(r.GetLogList().Items[3].FlagEngine);
}

TEST_F(ForeignLogTest, SecondsBecomeHundredthsRoundedHalfToEven) {
    const struct {
        const char* Text;
        int64_t Hundredths; // -1: the line is rejected
    } cases[] = {
        {"2", 200},
        {"1.2", 120},
        {".5", 50},
        {"7.", 700},
        {"+1.5", 150},
        {"0.125", 12},
        {"0.135", 14},
        {"1.005", 100},
        {"1.015", 102},
        {"1.2349", 123},
        {"1.2351", 124},
        {"1.1250001", 113},
        {"42949672.95", 4294967295},
        {"42949672.96", -1},
        {"-1", -1},
        {"1e2", -1},
        {"1,5", -1},
        {".", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TForeignFixture f;
        f.Set(1, QStringLiteral("Время (сек)"), c.Text);
        const TObjFileLogImport r = ReadLog(f.Bytes());
        if (c.Hundredths < 0) {
            EXPECT_EQ(r.GetCountErrorImported(), 1u);
        } else {
            ASSERT_EQ(r.GetLogList().ItemCount(), 14);
            EXPECT_EQ(r.GetLogList().Items[0].CounterTime, c.Hundredths);
        }
    }
}

TEST_F(ForeignLogTest, SeparatorDecimalPointLineEndsAndEncodingAreFound) {
    const TForeignFixture fixture;
    const QStringList expected = [&] {
        const TObjFileLogImport r = ReadLog(fixture.Bytes());
        QStringList all;
        for (const TObjLogItem& item : r.GetLogList().Items)
            all << AllFields(item);
        return all;
    }();
    ASSERT_EQ(expected.size(), 14 * 50);

    auto decimalComma = [&fixture] {
        TForeignFixture f = fixture;
        for (qsizetype row = 1; row < f.Rows.size(); ++row)
            for (QByteArray& field : f.Rows[row])
                field.replace('.', ',');
        return f;
    };
    const QByteArray bom = "\xEF\xBB\xBF";
    const struct {
        const char* Name;
        QByteArray Bytes;
    } variants[] = {
        {"tabs, decimal commas", decimalComma().Bytes('\t')},
        {"semicolons, decimal commas", decimalComma().Bytes(';', "\r\n")},
        {"commas, decimal points", fixture.Bytes(',', "\r")},
        {"UTF-8 with a BOM", bom + DecodeCp1251(fixture.Bytes()).toUtf8()},
        {"UTF-8 without a BOM", DecodeCp1251(fixture.Bytes()).toUtf8()},
        {"UTF-16",
         [&fixture] {
             const QString text = DecodeCp1251(fixture.Bytes());
             return QByteArray("\xFF\xFE") +
                    QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
         }()},
        {"captions in quotes with blanks",
         [&fixture] {
             TForeignFixture f = fixture;
             for (QByteArray& caption : f.Rows[0])
                 caption = " \"" + caption + "\" ";
             return f.Bytes();
         }()},
    };
    for (const auto& v : variants) {
        SCOPED_TRACE(v.Name);
        const TObjFileLogImport r = ReadLog(v.Bytes);
        EXPECT_EQ(r.GetError(), QString());
        EXPECT_EQ(r.GetLayoutName(), kLayout);
        EXPECT_EQ(r.GetCountErrorImported(), 0u);
        QStringList all;
        for (const TObjLogItem& item : r.GetLogList().Items)
            all << AllFields(item);
        EXPECT_EQ(all, expected);
    }

    // Decimal commas in the first lines make a later decimal point a field that does not read.
    TForeignFixture f = decimalComma();
    f.Set(12, QStringLiteral("Напряжение бортсети (В)"), "14.2");
    const TObjFileLogImport r = ReadLog(f.Bytes());
    EXPECT_EQ(r.GetLogList().ItemCount(), 13);
    EXPECT_EQ(r.GetCountErrorImported(), 1u);
}

TEST_F(ForeignLogTest, ShortLongAndEmptyLines) {
    TForeignFixture f;
    f.Rows[2].removeLast();           // one field short
    f.Rows[3].append("5");            // one field more: ignored
    f.Rows[4].append("");             // an empty field more
    f.Rows.insert(5, {QByteArray()}); // an empty line
    const TObjFileLogImport r = ReadLog(f.Bytes());
    EXPECT_EQ(r.GetError(), QString());
    EXPECT_EQ(r.GetLogList().ItemCount(), 13);
    EXPECT_EQ(r.GetCountErrorImported(), 2u);

    // A short line whose missing fields are all ignored ones is short all the same.
    TForeignFixture g;
    for (qsizetype row = 1; row < g.Rows.size(); ++row)
        g.Rows[row].removeLast();
    const TObjFileLogImport all = ReadLog(g.Bytes());
    EXPECT_EQ(all.GetError(), QStringLiteral("Не удалось распарсить ни одну запись из лога"));
    EXPECT_FALSE(all.IsParsed);
    EXPECT_EQ(all.GetCountErrorImported(), 14u);
}

TEST_F(ForeignLogTest, UnknownAndIncompleteLayoutsAreNamed) {
    const TObjFileLogImport unknown =
        ReadLog(Cp1251(QStringLiteral("Дата;Скорость ветра;Давление (мм рт. ст.)\n1;2;3\n")));
    EXPECT_EQ(unknown.GetError(),
              QStringLiteral("Неизвестный формат лога: ни один заголовок не найден в таблице "
                             "форматов: \"Дата\", \"Скорость ветра\", \"Давление (мм рт. ст.)\""));
    EXPECT_FALSE(unknown.IsParsed);
    EXPECT_TRUE(unknown.IsLoaded);
    EXPECT_EQ(unknown.GetLogList().ItemCount(), 0);

    QStringList many;
    for (int i = 1; i <= 12; ++i)
        many << QStringLiteral("c%1").arg(i);
    const TObjFileLogImport wide = ReadLog(Cp1251(many.join(u'\t') + QStringLiteral("\n1\t2\n")));
    EXPECT_EQ(wide.GetError(),
              QStringLiteral("Неизвестный формат лога: ни один заголовок не найден в таблице "
                             "форматов: \"c1\", \"c2\", \"c3\", \"c4\", \"c5\", \"c6\", \"c7\", "
                             "\"c8\", \"c9\", \"c10\", … (всего 12)"));

    TForeignFixture f;
    f.Drop(QStringLiteral("Обороты двигателя (об/мин)"));
    f.Drop(QStringLiteral("Флаг Обнаружена детонация"));
    const TObjFileLogImport incomplete = ReadLog(f.Bytes());
    EXPECT_EQ(incomplete.GetError(),
              QStringLiteral("Формат \"Бортовой журнал (85 колонок, ;)\": не найдены необходимые "
                             "заголовки: \"Обороты двигателя (об/мин)\", \"Флаг Обнаружена "
                             "детонация\""));
    EXPECT_FALSE(incomplete.IsParsed);

    // A header of the tuner's own captions keeps the tuner's own error.
    const TObjFileLogImport own =
        ReadLog(Cp1251(QStringLiteral("Time,Обороты двигателя,Дросельная заслонка\n1,2,3\n")));
    EXPECT_TRUE(own.GetError().startsWith(QStringLiteral("Не найденны необходимые заголовки:")));
    EXPECT_EQ(own.GetLayoutName(), QString());
}

TEST_F(ForeignLogTest, TheProgramFolderMayAddLayouts) {
    const QByteArray log = "Time,RPM,TPS,Advance,Trim,Pulse,Air per cycle,Knock,Stopped\n"
                           "12.5,2040,12,31.5,1.047,3.736,120.3,0,1\n";
    const QByteArray table = "[Другой журнал (,)]\n"
                             "Time | CounterTime | seconds\n"
                             "RPM | ItemRPM | integer\n"
                             "TPS | ItemDros | integer\n"
                             "Advance | ItemYOZ | real\n"
                             "Trim | ItemKoef | real\n"
                             "Pulse | ItemTimeInject | real\n"
                             "Air per cycle | ItemFlowAirCycle | real\n"
                             "Knock | FlagDetonation | flag\n"
                             "Stopped | FlagEngine | flag | inverted\n";
    // "Time" is one of the tuner's own captions: without a layout that knows more of them, the
    // header is taken as the tuner's own.
    const TObjFileLogImport before = ReadLog(log);
    EXPECT_TRUE(before.GetError().startsWith(QStringLiteral("Не найденны необходимые заголовки:")));

    ASSERT_TRUE(WriteBytes(Home.filePath(QStringLiteral("foreign_logs.txt")), table));
    const TObjFileLogImport r = ReadLog(log);
    EXPECT_EQ(r.GetError(), QString());
    EXPECT_EQ(r.GetLayoutName(), QStringLiteral("Другой журнал (,)"));
    ASSERT_EQ(r.GetLogList().ItemCount(), 1);
    EXPECT_EQ(r.GetLogList().Items[0].CounterTime, 1250u);
    EXPECT_EQ(r.GetLogList().Items[0].ItemRPM, 2040);
    EXPECT_FALSE(r.GetLogList().Items[0].FlagEngine);
    // The shipped layouts are still there.
    EXPECT_EQ(ReadLog(TForeignFixture().Bytes()).GetLayoutName(), kLayout);

    // A broken table of the user's is named with its line; the tuner's own logs do not need it.
    ASSERT_TRUE(WriteBytes(Home.filePath(QStringLiteral("foreign_logs.txt")),
                           table + "Boost | ItemBoost | real\n"));
    EXPECT_EQ(ReadLog(QByteArray(log).replace("Time", "Clock")).GetError(),
              Home.filePath(QStringLiteral("foreign_logs.txt")) +
                  QStringLiteral(", строка 11: неизвестное поле \"ItemBoost\""));
    const QByteArray session = Cp1251(LogHeaderLine(TLogLayout::EcuEdit, SessionLogColumns())) +
                               "\r\n37,1,20,10.5,1800,1.047,3.736,99.5,0\r\n";
    const TObjFileLogImport own = ReadLog(session);
    EXPECT_EQ(own.GetError(), QString());
    EXPECT_EQ(own.GetLogList().ItemCount(), 1);
}

// The bit-mask scan against a plain split of each line, over random lines of random shapes.
TEST(ForeignLogLines, ReadAsAPlainSplitWouldReadThem) {
    auto slot = [](TLogField field) {
        TForeignSlot s;
        s.Used = true;
        s.Field = field;
        s.Kind = TForeignKind::Integer;
        return s;
    };
    const TForeignSlot none;
    const TForeignSlot rpm = slot(&TObjLogItem::ItemRPM);
    const TForeignSlot dros = slot(&TObjLogItem::ItemDros);
    const std::vector<std::vector<TForeignSlot>> shapes = {
        {none, rpm, none, none, dros, none, none}, // ignored fields around and between
        {rpm, dros},                               // nothing ignored
        {none, none, none, dros, rpm},             // the last field mapped
    };
    const char* texts[] = {"12", "7", "", "x", "300", "65535", "-1", "+5"};
    const char* ends[] = {"\n", "\r\n", "\r"};
    std::mt19937 rng(3);
    for (const auto& shape : shapes) {
        TForeignLogFormat format;
        format.Slots = shape;
        const int count = static_cast<int>(shape.size());
        QByteArray bytes;
        std::vector<std::pair<int, int>> expected; // RPM and throttle of each accepted line
        uint32_t expectedRejected = 0;
        bool afterCr = false;
        for (int line = 0; line < 3000; ++line) {
            const int fields = static_cast<int>(rng() % (count + 3));
            QList<QByteArray> parts;
            for (int f = 0; f < fields; ++f)
                parts << texts[rng() % std::size(texts)];
            // The plain reading: split, count, take the mapped fields.
            bool ok = fields >= count;
            int r = 0, d = 0;
            for (int f = 0; ok && f < count; ++f) {
                if (!shape[static_cast<size_t>(f)].Used) continue;
                bool number = false;
                const int v = parts[f].toInt(&number);
                const bool isRpm = shape[static_cast<size_t>(f)].Field == rpm.Field;
                ok = number && v >= 0 && v <= (isRpm ? 65535 : 255);
                (isRpm ? r : d) = v;
            }
            if (fields == 0) ok = false; // an empty line
            if (ok)
                expected.emplace_back(r, d);
            else
                ++expectedRejected;
            // An empty line after a CR ends with a CR too: a LF would join the CR as one end.
            const QByteArray text = parts.join(';');
            const char* lineEnd = text.isEmpty() && afterCr ? "\r" : ends[rng() % 3];
            afterCr = QByteArray(lineEnd) == "\r";
            bytes += text + lineEnd;
        }
        TObjLogList items;
        uint32_t rejected = 0;
        ReadForeignLines(format, bytes.constData(), bytes.constData() + bytes.size(), items,
                         rejected);
        ASSERT_EQ(items.Items.size(), expected.size());
        EXPECT_EQ(rejected, expectedRejected);
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(items.Items[i].ItemRPM, expected[i].first) << i;
            EXPECT_EQ(items.Items[i].ItemDros, expected[i].second) << i;
        }
    }
}

TEST_F(ForeignLogTest, LinesAcrossTheReadersChunks) {
    // Some 3 MB of CR LF lines: line ends and fields fall across every kind of boundary.
    const TForeignFixture f;
    const QByteArray once = f.Bytes(';', "\r\n");
    const qsizetype header = once.indexOf('\n') + 1;
    QByteArray bytes = once;
    int lines = 14;
    while (bytes.size() < 3 * 1024 * 1024) {
        bytes += once.mid(header);
        lines += 14;
    }
    const TObjFileLogImport r = ReadLog(bytes);
    EXPECT_EQ(r.GetError(), QString());
    EXPECT_EQ(r.GetLogList().ItemCount(), lines);
    EXPECT_EQ(r.GetCountErrorImported(), 0u);
    EXPECT_EQ(AllFields(r.GetLogList().Items[lines - 12]), AllFields(ThirdLine()));
}
