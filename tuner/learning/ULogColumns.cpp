/*
 * Turns log items into text lines and text fields back into item members, both driven by one
 * constant column table. For output, a layout picks the separators, and each column's value is
 * written through its member pointer straight into a byte buffer. Only a decimal separator outside
 * ASCII takes a slower route through QString. For input, header captions are first turned into
 * column indexes, and each line is then read by position against that list. The inline field
 * reader in the header stores values by kind and byte offset, taken from a slot table built here
 * at start-up, and falls back on the two full parsers below for unusual texts.
 */
#include "ULogColumns.h"

#include "NumberFormat.h"
#include "RegionalFormat.h"
#include "TextCodec.h"

#include <QHash>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {
using L = TObjLogItem;
using K = TLogKind;

// A row's position is its column index, which the export switches, caption lookup and member slots
// all rely on, so moving a row renumbers columns everywhere. Kind must match the member type in
// Field: writing goes by the type, reading by Kind.
const std::array<TLogColumn, kLogColumnCount> kColumns = {{
    {"Time", K::Cardinal, &L::CounterTime, 0, false},
    {"Номер режимной точки", K::Byte, &L::AdditRtNum, 0, true},
    {"РТ обороты", K::Word, &L::AdditRtRpm, 0, false},
    {"РТ дросель", K::Byte, &L::AdditRtDros, 0, false},
    {"Обучение", K::Boolean, &L::AdditIsSave, 0, true},
    {"Условие: двигатель заведен", K::Boolean, &L::StudyEngine, 0, false},
    {"Условие: станц. RPM/Дросель", K::Boolean, &L::StudyRpmDrosStan, 0, false},
    {"Условие: попадание в радиус RPM/Дросель", K::Boolean, &L::StudyRpmDrosRadius, 0, false},
    {"Условие: станц. ДК", K::Boolean, &L::StudyO2Stan, 0, false},
    {"Условие: работа по ДК", K::Boolean, &L::StudyO2Start, 0, false},
    {"Условие: смесь", K::Boolean, &L::StudyAlf, 0, false},
    {"Условие: температура двигателя", K::Boolean, &L::StudyTWAT, 0, false},
    {"Условие: продувка адсорбера", K::Boolean, &L::StudyAdsorber, 0, false},
    {"Условие: топливоподача", K::Boolean, &L::StudyFuel, 0, false},
    {"Температура ОЖ", K::SmallInt, &L::ItemTWAT, 0, false},
    {"Температура впускного воздуха", K::SmallInt, &L::ItemTAIR, 0, false},
    {"Скорость автомобиля", K::Byte, &L::ItemSpeed, 0, false},
    {"Напряжение бортсети", K::Single, &L::ItemVoltage, 1, false},
    {"Дросельная заслонка", K::Byte, &L::ItemDros, 0, true},
    {"Угол опережения зажигания", K::Single, &L::ItemYOZ, 1, true},
    {"Обороты двигателя", K::Word, &L::ItemRPM, 0, true},
    {"Обороты двигателя на ХХ", K::Word, &L::ItemRPM_hh, 0, false},
    {"Обороты двигателя на ХХ желаемые", K::Word, &L::ItemRPM_hh_want, 0, false},
    {"Положение РХХ", K::Byte, &L::ItemRHH, 0, false},
    {"Положение РХХ желаемое", K::Byte, &L::ItemRHH_want, 0, false},
    {"Напряжение на ДК", K::Single, &L::ItemO2Voltage, 3, false},
    {"Смесь (ALF)", K::Single, &L::ItemALF, 1, false},
    {"Коэфициент коррекции", K::Single, &L::ItemKoef, 3, true},
    {"Длительность впрыска", K::Single, &L::ItemTimeInject, 3, true},
    {"Массовый расход воздуха", K::Single, &L::ItemFlowAirMass, 1, false},
    {"Цикловой расход воздуха", K::Single, &L::ItemFlowAirCycle, 1, true},
    {"Часовой расход топлива", K::Single, &L::ItemFlowFuelHourly, 1, false},
    {"Путевой расход топлива", K::Single, &L::ItemFlowFuelTrack, 1, false},
    {"Работа двигателя", K::Boolean, &L::FlagEngine, 0, false},
    {"Блокировка подачи топлива", K::Boolean, &L::FlagFuelBlock, 0, false},
    {"Холостой ход", K::Boolean, &L::FlagHH, 0, false},
    {"Признак холостого хода в прошлом цикле", K::Boolean, &L::FlagLastHH, 0, false},
    {"Разрешение блокировки выхода из холостого хода", K::Boolean, &L::FlagHHNonBlock, 0, false},
    {"Мощностное обогащение", K::Boolean, &L::FlagReachPower, 0, false},
    {"Зона работы по ДК", K::Boolean, &L::FlagO2Zone, 0, false},
    {"Готовность ДК", K::Boolean, &L::FlagO2Start, 0, false},
    {"Нагрев ДК", K::Boolean, &L::FlagO2Heat, 0, false},
    {"Сохранение обучения по ДК", K::Boolean, &L::FlagO2Save, 0, false},
    {"Состояние ДК", K::Boolean, &L::FlagO2Status, 0, false},
    {"Состояние ДК в прошлом цикле", K::Boolean, &L::FlagO2LastStatus, 0, false},
    {"Зона обнаружения детонации", K::Boolean, &L::FlagDetonationZone, 0, false},
    {"Зона обнаружения детонации в прошлом цикле", K::Boolean, &L::FlagLastDetonationZone, 0,
     false},
    {"Обнаружение детонации", K::Boolean, &L::FlagDetonation, 0, true},
    {"Разрешение продувки адсорбера", K::Boolean, &L::FlagAdsorber, 0, false},
}};

// std::get throws when the field is not a float member, so callers check for Kind Single first.
float SingleValue(const TObjLogItem& item, const TLogColumn& c) {
    return item.*std::get<float TObjLogItem::*>(c.Field);
}

// Room that one value text can take: 20 digits and a sign, or the general form's longest.
constexpr qsizetype kMaxValueText = 32;

// All integer members, unsigned 32-bit included, fit int64_t, so one writer serves them. No
// terminator is written; the returned pointer is the new end.
char* WriteInteger(char* p, int64_t v) {
    return std::to_chars(p, p + 24, v).ptr;
}

// The general form of a value rounded to 1 or 3 decimals. For such values the 15 significant
// digits of the general form are the rounded integer with the separator put in, so the common
// case needs no floating-point printing.
template <int Decimals> char* WriteSingle(char* p, float value, char sep) {
    // scale and unit must stay the same power of ten: one makes the scaled integer, the other
    // splits it again.
    constexpr double scale = Decimals == 1 ? 10.0 : 1000.0;
    constexpr int64_t unit = Decimals == 1 ? 10 : 1000;
    // The float is widened first so that the scaling runs in double precision. With one decimal,
    // 14.7f gives about 146.999998, which rounds to 147 and is written as 14.7.
    const double n = std::nearbyint(static_cast<double>(value) * scale);
    // The test is negated so that NaN, for which every comparison is false, also leaves by this
    // branch, together with infinities and values too large for the integer route.
    if (!(std::fabs(n) < 1e12)) {
        const QByteArray text =
            FormatGeneral(RoundDecimals(value, Decimals), QLatin1Char(sep)).toLatin1();
        // Callers reserve kMaxValueText bytes for a value, so a longer text is cut rather than
        // written past that room.
        const qsizetype len = std::min(text.size(), kMaxValueText);
        std::memcpy(p, text.constData(), static_cast<size_t>(len));
        return p + len;
    }
    int64_t v = static_cast<int64_t>(n);
    // The sign is taken after rounding, so -0.04 with one decimal becomes 0 and is written without
    // a minus. For -0.5 the minus has to be written here, because the whole part is 0 and carries
    // no sign.
    if (v < 0) {
        *p++ = '-';
        v = -v;
    }
    p = WriteInteger(p, v / unit);
    int64_t frac = v % unit;
    // A whole value ends here, without separator or zeros: 15.0 is written as 15.
    if (frac == 0) return p;
    char digits[Decimals];
    int nd = Decimals;
    // Filling from the right keeps the leading zeros of the fraction. 1.05 with three decimals is
    // 1050, the remainder 50 becomes 050, and trimming leaves 1.05.
    for (int i = nd - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    // Needs no lower bound: frac was not zero, so some digit stops the loop.
    while (digits[nd - 1] == '0')
        --nd;
    *p++ = sep;
    std::memcpy(p, digits, static_cast<size_t>(nd));
    return p + nd;
}

// The case numbers are positions in the TLogField variant, so reordering its types means
// reordering these cases. Returns the position after the last character; the caller provides
// kMaxValueText bytes at p.
char* WriteValue(char* p, const TObjLogItem& item, const TLogColumn& c, char sep) {
    const TLogField& f = c.Field;
    switch (f.index()) {
    case 0:
        *p = item.**std::get_if<0>(&f) ? '1' : '0';
        return p + 1;
    case 1:
        return WriteInteger(p, item.**std::get_if<1>(&f));
    case 2:
        return WriteInteger(p, item.**std::get_if<2>(&f));
    case 3:
        return WriteInteger(p, item.**std::get_if<3>(&f));
    case 4:
        return WriteInteger(p, item.**std::get_if<4>(&f));
    default: {
        const float v = item.**std::get_if<5>(&f);
        // Only 1 is told apart; any other Decimals is written with three decimals.
        return c.Decimals == 1 ? WriteSingle<1>(p, v, sep) : WriteSingle<3>(p, v, sep);
    }
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

const std::array<TLogColumn, kLogColumnCount>& LogColumns() {
    return kColumns;
}

// The captions are converted from UTF-8 once, on the first call, and the reference stays good
// afterwards. The index is not checked, so it must be in 0..kLogColumnCount - 1.
const QString& LogColumnCaption(int column) {
    static const std::array<QString, kLogColumnCount> captions = [] {
        std::array<QString, kLogColumnCount> a;
        for (int i = 0; i < kLogColumnCount; ++i)
            a[static_cast<size_t>(i)] = QString::fromUtf8(kColumns[static_cast<size_t>(i)].Caption);
        return a;
    }();
    return captions[static_cast<size_t>(column)];
}

const std::vector<int>& SessionLogColumns() {
    static const std::vector<int> columns = [] {
        std::vector<int> v;
        for (int i = 0; i < kLogColumnCount; ++i)
            if (kColumns[static_cast<size_t>(i)].Mandatory) v.push_back(i);
        return v;
    }();
    return columns;
}

std::vector<int> GeneralLogColumns(const std::array<bool, kLogColumnCount>& exported) {
    std::vector<int> v;
    for (int i = 0; i < kLogColumnCount; ++i)
        if (exported[static_cast<size_t>(i)]) v.push_back(i);
    return v;
}

TLogLayout GeneralLogLayout(int format) {
    return format == 1 ? TLogLayout::Icd : TLogLayout::EcuEdit;
}

QChar LogFieldSeparator(TLogLayout layout) {
    return layout == TLogLayout::Icd ? QChar(u'\t') : QChar(u',');
}

QChar LogDecimalSeparator(TLogLayout layout) {
    const QChar sep = Regional().DecimalSeparator;
    // A decimal comma would split a value in two where commas join the fields. With a regional
    // comma, 14.7 is written as 14,7 in the tab layout and as 14.7 in the others.
    if (layout != TLogLayout::Icd && sep == u',') return u'.';
    return sep;
}

QString LogValueText(const TObjLogItem& item, int column, QChar decimalSeparator) {
    const TLogColumn& c = kColumns[static_cast<size_t>(column)];
    // A separator outside ASCII does not fit the single char WriteValue takes. Other kinds ignore
    // the separator, so they can go on to the byte route even then.
    if (c.Kind == K::Single && decimalSeparator.unicode() >= 0x80)
        return FormatGeneral(RoundDecimals(SingleValue(item, c), c.Decimals), decimalSeparator);
    char buf[kMaxValueText];
    const char* end = WriteValue(buf, item, c, static_cast<char>(decimalSeparator.unicode()));
    return QString::fromLatin1(buf, end - buf);
}

QString LogHeaderLine(TLogLayout layout, const std::vector<int>& columns) {
    QString line;
    const QChar sep = LogFieldSeparator(layout);
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) line += sep;
        QString caption = LogColumnCaption(columns[i]);
        // Keeps a comma inside a caption from starting a new field. No caption in the table has
        // one at present; one that did would be changed here and then not be found by
        // ImportCaption, which compares exactly.
        if (layout != TLogLayout::Icd) caption.replace(u',', u'.');
        line += caption;
    }
    return line;
}

// This method and AppendLogDataLine call each other, but on opposite sides of the same separator
// test: this one builds the non-ASCII line, the other the ASCII line. The two tests must stay
// alike, or the calls would go round without end.
QString LogDataLine(const TObjLogItem& item, TLogLayout layout, const std::vector<int>& columns) {
    const QChar dec = LogDecimalSeparator(layout);
    if (dec.unicode() >= 0x80) {
        // A separator outside ASCII: the slow route through the general form.
        QString line;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) line += LogFieldSeparator(layout);
            line += LogValueText(item, columns[i], dec);
        }
        return line;
    }
    QByteArray out;
    AppendLogDataLine(out, item, layout, columns);
    return QString::fromLatin1(out);
}

void AppendLogDataLine(QByteArray& out, const TObjLogItem& item, TLogLayout layout,
                       const std::vector<int>& columns) {
    const QChar dec = LogDecimalSeparator(layout);
    if (dec.unicode() >= 0x80) {
        QByteArray bytes;
        const QString line = LogDataLine(item, layout, columns);
        // When the line cannot be encoded in Windows-1251, its UTF-8 bytes are appended instead.
        if (!EncodeCp1251(line, bytes)) bytes = line.toUtf8();
        out.append(bytes);
        return;
    }
    const char sep = layout == TLogLayout::Icd ? '\t' : ',';
    const char decimal = static_cast<char>(dec.unicode());
    // Written straight into the room made at the end, then cut to what was used.
    const qsizetype old = out.size();
    // Reserves the worst case, a full value text and one separator per column: nine columns take 9
    // * 33 = 297 bytes. WriteValue does no bounds check, so a longer value form needs a larger
    // kMaxValueText.
    out.resize(old + static_cast<qsizetype>(columns.size()) * (kMaxValueText + 1));
    // Taken after the resize, which may move the buffer; the position is kept as an offset for the
    // same reason.
    char* const start = out.data() + old;
    char* p = start;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) *p++ = sep;
        p = WriteValue(p, item, kColumns[static_cast<size_t>(columns[i])], decimal);
    }
    out.resize(old + (p - start));
}

// The result has one entry per header caption, in header order, because ImportLine pairs it with
// the fields by position. Unknown captions keep their place as -1.
TLogCaptionIndex ImportCaption(const QStringList& CaptValues) {
    static const QHash<QString, int> byCaption = [] {
        QHash<QString, int> h;
        for (int i = 0; i < kLogColumnCount; ++i)
            h.insert(LogColumnCaption(i), i);
        return h;
    }();
    TLogCaptionIndex table;
    table.reserve(static_cast<size_t>(CaptValues.size()));
    for (const QString& caption : CaptValues)
        table.push_back(byCaption.value(caption, -1));
    return table;
}

// A refused field, or one absent from a short line, leaves the item's member as it was, so the
// caller has to judge by the returned count. If a caption occurs twice, the later field that is
// taken wins.
int ImportLine(TObjLogItem& item, const QStringList& LineValues,
               const TLogCaptionIndex& LogCaptionTable) {
    int taken = 0;
    const qsizetype n =
        std::min<qsizetype>(LineValues.size(), static_cast<qsizetype>(LogCaptionTable.size()));
    for (qsizetype p = 0; p < n; ++p) {
        const int c = LogCaptionTable[static_cast<size_t>(p)];
        if (c < 0) continue;
        // Held in a local because ImportField gets bare pointers into these bytes.
        const QByteArray bytes = LineValues[p].toUtf8();
        if (ImportField(item, c, bytes.constData(), bytes.constData() + bytes.size())) ++taken;
    }
    return taken;
}

namespace {
// Measures each member's distance from the start of a probe item. The distance is the same in
// every TObjLogItem, so ImportField can add it to any item's address.
std::array<TLogMemberSlot, kLogColumnCount> BuildLogMemberSlots() {
    std::array<TLogMemberSlot, kLogColumnCount> a{};
    const TObjLogItem probe;
    const char* base = reinterpret_cast<const char*>(&probe);
    for (size_t i = 0; i < kColumns.size(); ++i) {
        std::visit(
            [&](auto m) {
                const auto offset = reinterpret_cast<const char*>(&(probe.*m)) - base;
                // Width is the member's real size and decides how many low bytes of a parsed
                // integer ImportField copies.
                a[i] = {kColumns[i].Kind, static_cast<uint32_t>(offset),
                        static_cast<uint8_t>(sizeof(probe.*m))};
            },
            kColumns[i].Field);
    }
    return a;
}
} // namespace

// After kColumns, which it is made from (that one is a constant, ready before any code runs).
const std::array<TLogMemberSlot, kLogColumnCount> kLogMemberSlots = BuildLogMemberSlots();

// Accepts an optional sign, then decimal digits, or hexadecimal ones after $ or 0x. The whole text
// must match, spaces included, and value is set only on success.
bool ParseLogInteger(const char* p, const char* end, int32_t& value) {
    if (p == end) return false;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    if (p < end && *p == '$') {
        ++p;
    } else if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
    } else {
        // Decimal.
        if (p == end) return false;
        uint64_t m = 0;
        for (; p < end; ++p) {
            if (!IsDigit(*p)) return false;
            m = m * 10 + static_cast<uint64_t>(*p - '0');
            // Checked after each digit, so m cannot overflow however long the text is, while
            // leading zeros are still accepted. The limit is one above the largest positive value
            // to let -2147483648 through; the test after the loop settles it by sign.
            if (m > 2147483648ull) return false;
        }
        if (m > (negative ? 2147483648ull : 2147483647ull)) return false;
        // Negated as unsigned because 2147483648 has no positive int32_t form; 0u minus it gives
        // the bits of the smallest value.
        value = static_cast<int32_t>(negative ? 0u - static_cast<uint32_t>(m)
                                              : static_cast<uint32_t>(m));
        return true;
    }
    // Hexadecimal: eight digits fill the 32 bits.
    if (p == end) return false;
    uint64_t m = 0;
    for (; p < end; ++p) {
        const int d = HexDigit(*p);
        if (d < 0) return false;
        m = m * 16 + static_cast<uint64_t>(d);
        if (m > 0xFFFFFFFFull) return false;
    }
    const auto bits = static_cast<uint32_t>(m);
    // The digits are taken as a bit pattern, so $FFFFFFFF gives -1, the same as -$1.
    value = static_cast<int32_t>(negative ? 0u - bits : bits);
    return true;
}

// Checks the shape first while gathering the digits, then converts by an exact division or, for
// long or exponent forms, by from_chars. value is set only on success.
bool ParseLogSingle(const char* begin, const char* end, float& value) {
    // Shape: [sign] digits [sep digits] [e [sign] digits], a digit somewhere in the mantissa.
    const char* p = begin;
    const bool minus = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char* mantissa = p;
    int digits = 0;
    int fraction = 0;
    bool separator = false;
    uint64_t m = 0;
    for (; p < end; ++p) {
        const char c = *p;
        if (IsDigit(c)) {
            ++digits;
            // Adds 1 for each digit once the separator has been seen.
            fraction += separator;
            // Nineteen digits fit 64 bits. Later ones are only counted, which does no harm because
            // m is used for at most 15 digits.
            if (digits <= 19) m = m * 10 + static_cast<uint64_t>(c - '0');
        } else if ((c == '.' || c == ',') && !separator) {
            separator = true;
        } else {
            break;
        }
    }
    // Refuses an empty text, a lone sign and a lone separator.
    if (digits == 0) return false;
    const bool plain = p == end;
    if (!plain) {
        // A second separator also ends the scan above and is refused here, as is any other stray
        // character.
        if (*p != 'e' && *p != 'E') return false;
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        if (p == end) return false;
        for (; p < end; ++p)
            if (!IsDigit(*p)) return false;
    }

    // The common case: an exact integer divided by an exact power of ten is correctly
    // rounded, the same double that a full conversion gives.
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // An integer of up to 15 digits is exact in a double, as are powers of ten up to 1e22. For
    // 14,70 the digits give 1470 with a fraction of 2, and 1470 / 100 is 14.7.
    if (plain && digits <= 15 && fraction <= 22) {
        const double d = static_cast<double>(m) / kPow10[fraction];
        value = static_cast<float>(minus ? -d : d);
        return true;
    }

    // from_chars takes neither a plus sign nor a comma.
    const size_t len = static_cast<size_t>(end - mantissa);
    char small[64];
    std::string large;
    char* buf = small;
    // The extra byte is for the minus sign; from_chars works on a range and needs no terminator.
    if (len + 1 > sizeof small) {
        large.resize(len + 1);
        buf = large.data();
    }
    size_t n = 0;
    if (minus) buf[n++] = '-';
    for (const char* q = mantissa; q < end; ++q)
        buf[n++] = *q == ',' ? '.' : *q;
    double d = 0;
    const auto r = std::from_chars(buf, buf + n, d);
    // Refuses what does not fit a double, such as 1e999, and a conversion that stops before the
    // end of the text.
    if (r.ec != std::errc() || r.ptr != buf + n) return false;
    const float f = static_cast<float>(d);
    // 1e39 fits a double but becomes infinity as a float, so it is refused rather than stored.
    if (std::isinf(f)) return false;
    value = f;
    return true;
}
