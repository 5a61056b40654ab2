/*
 * Checks the table of log columns together with the code that turns samples into text lines and
 * reads such lines back. A column is named by its index in the table; writers take a list of these
 * indices, while readers get theirs by matching header captions. Expected results come from
 * literal texts, from slower reference conversions, or from applying the table's member pointers
 * directly. The regional format is shared global state: the tests assume it is Russian on entry,
 * and one that changes it has to put Russian back.
 */
#include "NumberFormat.h"
#include "RegionalFormat.h"
#include "UFuncHex.h"
#include "ULogColumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>

namespace {
// Builds a sample from fixed bytes. The buffer is zeroed first, so any bytes past the end of the
// text stay zero. The copy is not bounds-checked, so the text must never hold more bytes than
// TBufLogItem. Literal values expected in the tests, such as 12.9 and 1.047, depend on these
// bytes.
TObjLogItem CannedSample() {
    TBufLogItem b{};
    const THexToArray bytes = HexToArray(QStringLiteral(
        "61 01 79 92 12 c3 00 00 00 00 81 80 00 15 55 21 21 8c 14 00 99 54 80 87 d3 01 6c 00 52 "
        "02 2d 00 ff ff 2b c8 51 01"));
    std::copy(bytes.begin(), bytes.end(), b.begin());
    return TObjLogItem(b, 0);
}

// One flag per column index. The array has no values of its own until fill runs.
std::array<bool, kLogColumnCount> AllColumns(bool on) {
    std::array<bool, kLogColumnCount> a;
    a.fill(on);
    return a;
}

// Switches the regional format for one scope. The destructor sets Russian rather than the format
// that was active before, so an inner guard would not bring back an outer guard's format.
struct RegionalGuard {
    explicit RegionalGuard(const TRegionalFormat& f) { SetRegional(f); }
    ~RegionalGuard() { SetRegional(TRegionalFormat::Russian()); }
};

// Reads one split line the way a file is read: captions become column indices first, then the
// fields are stored by position. Returns how many fields were taken.
int Import(TObjLogItem& item, const QStringList& captions, const QStringList& fields) {
    return ImportLine(item, fields, ImportCaption(captions));
}
} // namespace

TEST(LogColumns, TableHasTheNineMandatoryColumns) {
    // These are indices into the column table, so inserting or moving a column shifts them and
    // every numeric index used further down.
    EXPECT_EQ(SessionLogColumns(), (std::vector<int>{1, 4, 18, 19, 20, 27, 28, 30, 47}));
    // Captions are also the keys that ImportCaption matches exactly. Changing even one letter
    // means that headers written earlier no longer map to their column.
    EXPECT_EQ(LogColumnCaption(0), QStringLiteral("Time"));
    EXPECT_EQ(LogColumnCaption(27), QStringLiteral("Коэфициент коррекции"));
    EXPECT_EQ(LogColumnCaption(48), QStringLiteral("Разрешение продувки адсорбера"));
    // The kind names the field's type (Boolean, Byte, Word, SmallInt, Cardinal, Single).
    for (const TLogColumn& c : LogColumns())
        EXPECT_EQ(c.Field.index(), static_cast<size_t>(c.Kind)) << c.Caption;
    // Every caption is distinct, so a header maps back unambiguously.
    for (int i = 0; i < kLogColumnCount; ++i)
        for (int j = i + 1; j < kLogColumnCount; ++j)
            EXPECT_NE(LogColumnCaption(i), LogColumnCaption(j)) << i << " " << j;
}

TEST(LogColumns, DefaultSampleLines) {
    const TObjLogItem item;
    // The only 1 is the sixth value, column 27, the correction coefficient, whose default is 1 and
    // not 0.
    EXPECT_EQ(LogDataLine(item, TLogLayout::Session, SessionLogColumns()),
              QStringLiteral("0,0,0,0,0,1,0,0,0"));
    const std::vector<int> all = GeneralLogColumns(AllColumns(true));
    const QStringList fields = LogDataLine(item, TLogLayout::EcuEdit, all).split(u',');
    // An assertion that ends the test, because the indexing below would run out of bounds on a
    // shorter list.
    ASSERT_EQ(fields.size(), 49);
    EXPECT_EQ(fields[17], QStringLiteral("12"));
    EXPECT_EQ(fields[26], QStringLiteral("14.7"));
    EXPECT_EQ(fields[27], QStringLiteral("1"));
    EXPECT_EQ(LogHeaderLine(TLogLayout::Session, SessionLogColumns()),
              QStringLiteral("Номер режимной точки,Обучение,Дросельная заслонка,Угол опережения "
                             "зажигания,Обороты двигателя,Коэфициент коррекции,Длительность "
                             "впрыска,Цикловой расход воздуха,Обнаружение детонации"));
}

TEST(LogColumns, CannedSampleInBothFormats) {
    const TObjLogItem item = CannedSample();
    const std::vector<int> all = GeneralLogColumns(AllColumns(true));
    const QStringList ecu = LogDataLine(item, TLogLayout::EcuEdit, all).split(u',');
    ASSERT_EQ(ecu.size(), 49);
    EXPECT_EQ(ecu[17], QStringLiteral("12.9")); // the Single lies just above 12.85
    EXPECT_EQ(ecu[27], QStringLiteral("1.047"));
    EXPECT_EQ(ecu[28], QStringLiteral("3.736"));
    EXPECT_EQ(ecu[14], QStringLiteral("89"));
    EXPECT_EQ(ecu[32], QStringLiteral("512")); // 511.9921875 to one decimal

    // This layout separates fields with tabs, so a decimal comma inside a number cannot split a
    // field. The comma-separated layout above prints a decimal point instead.
    const QStringList icd = LogDataLine(item, TLogLayout::Icd, all).split(u'\t');
    ASSERT_EQ(icd.size(), 49);
    EXPECT_EQ(icd[17], QStringLiteral("12,9"));
    EXPECT_EQ(LogHeaderLine(TLogLayout::Icd, all).split(u'\t').size(), 49);

    // From here to the end of the test the same sample and layout print a point: the separator
    // follows the regional format in force when the line is written.
    RegionalGuard english(TRegionalFormat::English());
    EXPECT_EQ(LogDataLine(item, TLogLayout::Icd, all).split(u'\t')[17], QStringLiteral("12.9"));
}

TEST(LogColumns, NoColumnsGiveEmptyLines) {
    const std::vector<int> none = GeneralLogColumns(AllColumns(false));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(LogHeaderLine(TLogLayout::EcuEdit, none), QString());
    EXPECT_EQ(LogDataLine(CannedSample(), TLogLayout::Icd, none), QString());
}

// The fast writer must print exactly what the general form of the rounded value prints.
TEST(LogColumns, SingleTextsMatchTheGeneralForm) {
    // A fixed seed makes a failure repeatable with the same standard library; the distributions
    // may yield other values on another one.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    // Scales run from values far below the last printed decimal up to ones where a Single no
    // longer holds any fraction.
    std::uniform_int_distribution<int> exponent(-6, 16);
    TObjLogItem item;
    for (int n = 0; n < 20000; ++n) {
        const float v = mantissa(rng) * std::pow(10.0f, static_cast<float>(exponent(rng)));
        item.ItemVoltage = v;   // 1 decimal
        item.ItemO2Voltage = v; // 3 decimals
        // Stops at the first mismatch, which would otherwise be reported up to 20000 times.
        ASSERT_EQ(LogValueText(item, 17, u','), FormatGeneral(RoundDecimals(v, 1), u',')) << v;
        ASSERT_EQ(LogValueText(item, 25, u'.'), FormatGeneral(RoundDecimals(v, 3), u'.')) << v;
    }
    // Edge values the random run may miss: both zeros, values that round to zero from either side,
    // and halves. 0.25 is an exact tie in binary, while 0.05 and 0.15 only lie close to one. 1e30
    // is beyond the range of a 64-bit integer.
    for (float v : {0.0f, -0.0f, 0.04f, -0.04f, 0.05f, 0.15f, 0.25f, 1e12f, -3e15f, 1e30f}) {
        item.ItemVoltage = v;
        EXPECT_EQ(LogValueText(item, 17, u','), FormatGeneral(RoundDecimals(v, 1), u',')) << v;
    }
}

TEST(LogColumns, ImportCaptionMapsExactCaptionsOnly) {
    // The result keeps the header's order: position 0 holds column 4, position 1 holds column 1,
    // and an unknown caption leaves -1 so that later fields stay aligned.
    EXPECT_EQ(ImportCaption({QStringLiteral("Обучение"), QStringLiteral("Номер режимной точки"),
                             QStringLiteral("Что-то ещё")}),
              (TLogCaptionIndex{4, 1, -1}));
    // Letter case and a trailing space both count as differences.
    EXPECT_EQ(ImportCaption(
                  {QStringLiteral("обучение"), QStringLiteral("time"), QStringLiteral("Time ")}),
              (TLogCaptionIndex{-1, -1, -1}));
}

TEST(LogColumns, ImportLineFillsTakenFields) {
    TObjLogItem item;
    // Three fields give 2, since the unknown caption's field is skipped and not counted.
    EXPECT_EQ(Import(item,
                     {QStringLiteral("Обучение"), QStringLiteral("Номер режимной точки"),
                      QStringLiteral("Что-то")},
                     {QStringLiteral("1"), QStringLiteral("37"), QStringLiteral("текст")}),
              2);
    EXPECT_TRUE(item.AdditIsSave);
    EXPECT_EQ(item.AdditRtNum, 37);

    TObjLogItem none;
    EXPECT_EQ(Import(none, {QStringLiteral("Обучение")}, {}), 0);
    // Fields beyond the header are ignored; missing ones are simply not taken.
    EXPECT_EQ(
        Import(none, {QStringLiteral("Обучение")}, {QStringLiteral("1"), QStringLiteral("x")}), 1);
    // The count means taken, not changed to something non-zero: "0" is a valid Boolean text and
    // counts, while the absent Time field does not.
    EXPECT_EQ(
        Import(none, {QStringLiteral("Обучение"), QStringLiteral("Time")}, {QStringLiteral("0")}),
        1);
}

// One text fed to one column. A double holds each Boolean, 32-bit integer and Single exactly, so a
// single type serves for all kinds. Expected Singles need the f suffix, because 14.7f widened to
// double differs from 14.7.
struct FieldCase {
    int Column;
    const char* Text;
    bool Taken;
    double Expected; // the field's value afterwards (unchanged when not taken)
};

class LogFieldTest : public ::testing::TestWithParam<FieldCase> {};

// Reads a column through the member pointer in the table, independently of the import code. The
// lambda is instantiated for each field type.
double FieldValue(const TObjLogItem& item, int column) {
    return std::visit([&item](auto m) { return static_cast<double>(item.*m); },
                      LogColumns()[static_cast<size_t>(column)].Field);
}

TEST_P(LogFieldTest, ParsesLikeTheLogReader) {
    const FieldCase& c = GetParam();
    TObjLogItem item;
    // Non-zero starting values for columns 16 and 20, so a refused text that leaves the field
    // alone can be told from one that stores 0.
    item.ItemSpeed = 7;
    item.ItemRPM = 800;
    const bool taken = ImportField(item, c.Column, c.Text, c.Text + std::strlen(c.Text));
    EXPECT_EQ(taken, c.Taken);
    EXPECT_DOUBLE_EQ(FieldValue(item, c.Column), c.Expected);
}

// Integers are range-checked at 32 bits first and cut to the field afterwards. So 300 in a Byte
// gives 300 - 256 = 44, and -2147483648 in a Word gives 0, its low 16 bits. Decimal 2147483648 is
// refused, but hex may fill all 32 bits: $FFFFFFFF passes and $100000000 does not. Leading zeros
// do not count towards overflow.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LogFieldTest,
    ::testing::Values(
        // Booleans: exactly "1" is true, anything else false, always taken.
        FieldCase{4, "1", true, 1}, FieldCase{4, "0", true, 0}, FieldCase{4, "2", true, 0},
        FieldCase{4, "", true, 0}, FieldCase{4, "1 ", true, 0},
        // Integers: cut to the field's width, hex after $ or 0x, a sign allowed.
        FieldCase{16, "300", true, 44}, FieldCase{14, "-41", true, -41},
        FieldCase{16, "$FF", true, 255}, FieldCase{20, "0x10", true, 16},
        FieldCase{20, "-1", true, 65535}, FieldCase{0, "-1", true, 4294967295.0},
        FieldCase{0, "2147483647", true, 2147483647.0}, FieldCase{20, "2147483648", false, 800},
        FieldCase{20, "-2147483648", true, 0}, FieldCase{0, "$FFFFFFFF", true, 4294967295.0},
        FieldCase{0, "$100000000", false, 0}, FieldCase{16, "1.5", false, 7},
        FieldCase{16, "", false, 7}, FieldCase{16, "+", false, 7}, FieldCase{16, "0x", false, 7},
        FieldCase{16, " 5", false, 7}, FieldCase{16, "000000000000000000012", true, 12},
        // Singles: a point or a comma, an optional exponent; nothing else.
        FieldCase{26, "14.7", true, 14.7f}, FieldCase{26, "14,7", true, 14.7f},
        FieldCase{26, "1.47E1", true, 14.7f}, FieldCase{26, "-.5", true, -0.5f},
        FieldCase{26, "+3", true, 3}, FieldCase{26, "5.", true, 5},
        FieldCase{26, "1,2,3", false, 14.7f}, FieldCase{26, "1e", false, 14.7f},
        FieldCase{26, "inf", false, 14.7f}, FieldCase{26, "nan", false, 14.7f},
        FieldCase{26, "1e40", false, 14.7f}, FieldCase{26, "0x1p3", false, 14.7f},
        FieldCase{26, ".", false, 14.7f}, FieldCase{26, "14.7 ", false, 14.7f}));

TEST(LogColumns, SessionLineRoundTrip) {
    TObjLogItem item = CannedSample();
    item.AdditIsSave = true;
    item.AdditRtNum = 200;
    // Exactly representable, hence a true tie between -12.2 and -12.3.
    item.ItemYOZ = -12.25f;
    const std::vector<int>& cols = SessionLogColumns();
    const QString header = LogHeaderLine(TLogLayout::Session, cols);
    const QString line = LogDataLine(item, TLogLayout::Session, cols);
    // Starts from defaults, so anything the session columns do not carry must still be at its
    // default after the import.
    TObjLogItem back;
    EXPECT_EQ(Import(back, header.split(u','), line.split(u',')), 9);
    // Compares texts rather than samples, because writing rounds the values. Reading a rounded
    // value and writing it again must give the same text.
    EXPECT_EQ(LogDataLine(back, TLogLayout::Session, cols), line);
    EXPECT_TRUE(back.AdditIsSave);
    EXPECT_EQ(back.AdditRtNum, 200);
    EXPECT_FLOAT_EQ(back.ItemKoef, 1.047f); // written with 3 decimals
    EXPECT_FLOAT_EQ(back.ItemYOZ, -12.2f);  // halves to even at 1 decimal
    // The rest keeps the defaults of a new sample.
    EXPECT_FLOAT_EQ(back.ItemVoltage, 12.0f);
    EXPECT_FLOAT_EQ(back.ItemALF, 14.7f);
    EXPECT_EQ(back.CounterTime, 0u);
    EXPECT_FALSE(back.StudyEngine);
}

// The reader's quick decimal path gives the same Single as a full conversion.
TEST(LogColumns, QuickDecimalsMatchFullConversion) {
    std::mt19937 rng(99);
    for (int n = 0; n < 100000; ++n) {
        const int decimals = static_cast<int>(rng() % 8);
        const long long whole = static_cast<long long>(rng() % 100000000);
        std::string text = std::to_string(whole);
        // Puts the point before the last digits: 1234567 with 3 decimals becomes 1234.567. A
        // number with too few digits is not padded and gets the point in front, so 42 with 5
        // decimals becomes .42.
        if (decimals > 0)
            text.insert(text.size() > static_cast<size_t>(decimals) ? text.size() - decimals : 0,
                        ".");
        // The sign goes in last. Added earlier it would count as a digit, and -42 with 3 decimals
        // would turn into .-42.
        if (rng() % 2) text.insert(0, "-");
        float quick = 0;
        ASSERT_TRUE(ParseLogSingle(text.data(), text.data() + text.size(), quick)) << text;
        // The reference conversion has to run before the comma replaces the point, since strtod
        // would stop at a comma in the default C locale.
        ASSERT_EQ(quick, static_cast<float>(std::strtod(text.c_str(), nullptr))) << text;
        // The readers' inline form, with either separator.
        if (rng() % 2) std::replace(text.begin(), text.end(), '.', ',');
        float inlined = 0;
        ASSERT_TRUE(QuickLogSingle(text.data(), text.data() + text.size(), inlined)) << text;
        // Comparing bits is stricter than comparing values: it also tells -0 from 0, which are
        // equal as floats.
        ASSERT_EQ(std::bit_cast<uint32_t>(inlined), std::bit_cast<uint32_t>(quick)) << text;
    }
}

// The member slots set exactly the member that the column's member pointer names, at
// its width, for every column and every kind of text, broken ones included; nothing else of the
// sample changes.
TEST(LogColumns, MemberSlotsSetTheSameMemberAsTheColumnTable) {
    // Good and broken texts of every kind, split at '|' (the fourth is empty).
    const QByteArrayList texts =
        QByteArray("1|0|2||-1|300|$FF|0x1F|65537|2147483647|-2147483648|1.5|14,7|-.5|1.47E1|1e40|"
                   "x|1 |+|-|99999999|12.25|-12.25|0x|000123|123456789|1234567890|-0|0.000|,5|5,|"
                   "123456789012345|1234567890123456|12345678901234.5|-1234567890123.45|1.2.3|"
                   "--5|-+5|+5|\xD9\xA3")
            .split('|');
    // A second starting point with non-default content, so that a stray write or a reset to
    // defaults shows up even where it would match a fresh sample.
    TObjLogItem canned = CannedSample();
    canned.CounterTime = 123456;
    canned.AdditRtNum = 77;
    for (const TObjLogItem& start : {TObjLogItem(), canned})
        for (int column = 0; column < kLogColumnCount; ++column)
            for (const QByteArray& bytes : texts) {
                const char* text = bytes.constData();
                const char* end = text + bytes.size();
                TObjLogItem fast = start;
                const bool taken = ImportField(fast, column, text, end);

                // What the column table says the text does to the sample.
                TObjLogItem expected = start;
                // Stays true for Booleans, which accept any text; the other two branches overwrite
                // it with the parser's answer.
                bool expectTaken = true;
                const TLogColumn& c = LogColumns()[static_cast<size_t>(column)];
                // The field type picks the rule. The member access yields a reference type, so the
                // reference must be stripped, or neither type test would match and Booleans and
                // Singles would go down the integer branch.
                std::visit(
                    [&](auto m) {
                        using T = std::remove_reference_t<decltype(expected.*m)>;
                        if constexpr (std::is_same_v<T, bool>) {
                            expected.*m = bytes == "1";
                        } else if constexpr (std::is_same_v<T, float>) {
                            // Has no value until the parser succeeds, so it is read only after
                            // that check.
                            float v;
                            expectTaken = ParseLogSingle(text, end, v);
                            if (expectTaken) expected.*m = v;
                        } else {
                            int32_t v;
                            expectTaken = ParseLogInteger(text, end, v);
                            // Going through unsigned keeps the low bits: 65537 becomes 1 in a
                            // Word, and -1 becomes 4294967295 in a Cardinal.
                            if (expectTaken) expected.*m = static_cast<T>(static_cast<uint32_t>(v));
                        }
                    },
                    c.Field);
                EXPECT_EQ(taken, expectTaken) << column << " '" << text << "'";
                // Compares the samples as a whole, so a write to a neighbouring member fails here
                // too.
                EXPECT_TRUE(fast == expected) << column << " '" << text << "'";
            }
    // Both indices just outside the table must be refused without touching the sample; -1 is also
    // what ImportCaption gives for an unknown caption.
    TObjLogItem item;
    EXPECT_FALSE(ImportField(item, -1, "1", "1" + 1));
    EXPECT_FALSE(ImportField(item, kLogColumnCount, "1", "1" + 1));
    EXPECT_TRUE(item == TObjLogItem());
}
