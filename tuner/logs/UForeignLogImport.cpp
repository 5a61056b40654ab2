#include "UForeignLogImport.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORVALIS_SSE2
#endif

namespace {
constexpr char kSeparators[] = {';', '\t', ','};
// Lines after the header that settle the separator and the decimal point.
constexpr int kProbeLines = 100;
// Unknown captions named in an error, at most.
constexpr int kNamedCaptions = 10;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

const char* FindLineEnd(const char* p, const char* end) {
    while (p < end && !IsLineEnd(*p))
        ++p;
    return p;
}

// Past the line end at p (CR LF counts as one).
const char* SkipLineEnd(const char* p, const char* end) {
    if (p < end && *p == '\r') ++p;
    if (p < end && *p == '\n') ++p;
    return p;
}

// A caption as a spreadsheet may have left it: blanks around, in double quotes.
QString NormalizeCaption(const QString& caption) {
    QString c = caption.trimmed();
    if (c.size() >= 2 && c.startsWith(u'"') && c.endsWith(u'"')) c = c.mid(1, c.size() - 2);
    return c;
}

QStringList SplitCaptions(const QString& header, char separator) {
    QStringList captions = header.split(QLatin1Char(separator));
    for (QString& c : captions)
        c = NormalizeCaption(c);
    return captions;
}

// The complete lines among the bytes after the header, empty ones skipped, at most `limit`.
std::vector<std::pair<const char*, const char*>> ProbeLines(const char* p, const char* end,
                                                            bool wholeFile, int limit) {
    std::vector<std::pair<const char*, const char*>> lines;
    while (p < end && static_cast<int>(lines.size()) < limit) {
        const char* e = FindLineEnd(p, end);
        if (e == end && !wholeFile) break;
        if (e > p) lines.emplace_back(p, e);
        p = SkipLineEnd(e, end);
    }
    return lines;
}

int CountFields(const char* p, const char* end, char separator) {
    return 1 + static_cast<int>(std::count(p, end, separator));
}

int OwnCaptionCount(const QStringList& captions) {
    int n = 0;
    for (const QString& c : captions)
        for (int column = 0; column < kLogColumnCount; ++column)
            if (c.compare(LogColumnCaption(column), Qt::CaseInsensitive) == 0) {
                ++n;
                break;
            }
    return n;
}

const TForeignColumn* FindColumn(const TForeignLayout& layout, const QString& caption) {
    for (const TForeignColumn& c : layout.Columns)
        if (c.Caption == caption) return &c;
    return nullptr;
}

int MatchCount(const TForeignLayout& layout, const QStringList& captions) {
    return static_cast<int>(
        std::count_if(captions.cbegin(), captions.cend(),
                      [&layout](const QString& c) { return FindColumn(layout, c) != nullptr; }));
}

int OwnColumnOf(const TLogField& field) {
    for (int column = 0; column < kLogColumnCount; ++column)
        if (LogColumns()[static_cast<size_t>(column)].Field == field) return column;
    return -1;
}

QString QuotedList(const QStringList& captions, int limit) {
    QStringList quoted;
    for (int i = 0; i < captions.size() && i < limit; ++i)
        quoted << u'"' + captions[i] + u'"';
    QString text = quoted.join(QStringLiteral(", "));
    if (captions.size() > limit) text += QStringLiteral(", … (всего %1)").arg(captions.size());
    return text;
}

// The decimal point of the reals in the first lines: the one they use more often.
char FindDecimal(const TForeignLogFormat& format,
                 const std::vector<std::pair<const char*, const char*>>& lines) {
    if (format.Separator == ',') return '.';
    int points = 0, commas = 0;
    for (const auto& [begin, end] : lines) {
        const char* p = begin;
        for (size_t pos = 0; pos < format.Slots.size() && p <= end; ++pos) {
            const char* field = p;
            while (p < end && *p != format.Separator)
                ++p;
            const TForeignSlot& slot = format.Slots[pos];
            if (slot.Used &&
                (slot.Kind == TForeignKind::Real || slot.Kind == TForeignKind::Seconds)) {
                points += std::find(field, p, '.') != p;
                commas += std::find(field, p, ',') != p;
            }
            ++p;
        }
    }
    return commas > points ? ',' : '.';
}

// A whole decimal number with an optional sign, within what any field can hold.
bool ParseWhole(const char* p, const char* end, int64_t& value) {
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end) return false;
    int64_t m = 0;
    for (; p < end; ++p) {
        if (!IsDigit(*p)) return false;
        m = m * 10 + (*p - '0');
        if (m > 0xFFFFFFFFll) return false;
    }
    value = negative ? -m : m;
    return true;
}

template <typename T> bool StoreInRange(TObjLogItem& item, T TObjLogItem::*member, int64_t v) {
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
    item.*member = static_cast<T>(v);
    return true;
}

bool StoreWhole(TObjLogItem& item, const TLogField& field, int64_t v) {
    switch (field.index()) {
    case 1:
        return StoreInRange(item, *std::get_if<1>(&field), v);
    case 2:
        return StoreInRange(item, *std::get_if<2>(&field), v);
    case 3:
        return StoreInRange(item, *std::get_if<3>(&field), v);
    case 4:
        return StoreInRange(item, *std::get_if<4>(&field), v);
    default:
        return false;
    }
}

// Seconds as a decimal number, in hundredths, rounded with halves to the even neighbour on the
// written digits (not on a binary fraction, which would move some halves).
bool ParseHundredths(const char* p, const char* end, char decimal, int64_t& value) {
    if (p < end && *p == '+') ++p;
    int64_t whole = 0;
    int digits = 0;
    for (; p < end && IsDigit(*p); ++p) {
        whole = whole * 10 + (*p - '0');
        if (whole > 0xFFFFFFFFll) return false;
        ++digits;
    }
    int64_t hundredths = whole * 100;
    if (p < end && *p == decimal) {
        ++p;
        const char* fraction = p;
        while (p < end && IsDigit(*p))
            ++p;
        const auto n = p - fraction;
        digits += static_cast<int>(n);
        const int tenths = n > 0 ? fraction[0] - '0' : 0;
        const int cents = n > 1 ? fraction[1] - '0' : 0;
        hundredths += tenths * 10 + cents;
        if (n > 2) {
            const int next = fraction[2] - '0';
            const bool beyond = std::any_of(fraction + 3, p, [](char c) { return c != '0'; });
            if (next > 5 || (next == 5 && (beyond || (hundredths & 1)))) ++hundredths;
        }
    }
    if (p != end || digits == 0) return false;
    value = hundredths;
    return true;
}

// да/нет in Windows-1251 or UTF-8, or 1/0; told apart by length first, as the fields of
// dozens of flag columns on every line pass here.
bool ParseFlag(const char* p, const char* end, bool& value) {
    switch (end - p) {
    case 1:
        value = *p == '1';
        return *p == '1' || *p == '0';
    case 2:
        value = true;
        return std::memcmp(p, "\xE4\xE0", 2) == 0;
    case 3:
        value = false;
        return std::memcmp(p, "\xED\xE5\xF2", 3) == 0;
    case 4:
        value = true;
        return std::memcmp(p, "\xD0\xB4\xD0\xB0", 4) == 0;
    case 6:
        value = false;
        return std::memcmp(p, "\xD0\xBD\xD0\xB5\xD1\x82", 6) == 0;
    default:
        return false;
    }
}

bool ReadField(TObjLogItem& item, const TForeignSlot& slot, const char* p, const char* end,
               char decimal) {
    switch (slot.Kind) {
    case TForeignKind::Real: {
        // Only the log's own decimal point: "12.03" in a log of decimal commas is a date.
        const char other = decimal == '.' ? ',' : '.';
        if (std::find(p, end, other) != end) return false;
        float v;
        if (!ParseLogSingle(p, end, v)) return false;
        item.*std::get<float TObjLogItem::*>(slot.Field) = v;
        return true;
    }
    case TForeignKind::Integer: {
        int64_t v;
        return ParseWhole(p, end, v) && StoreWhole(item, slot.Field, v);
    }
    case TForeignKind::Seconds: {
        int64_t v;
        return ParseHundredths(p, end, decimal, v) && StoreWhole(item, slot.Field, v);
    }
    case TForeignKind::Flag: {
        bool v;
        if (!ParseFlag(p, end, v)) return false;
        item.*std::get<bool TObjLogItem::*>(slot.Field) = v != slot.Inverted;
        return true;
    }
    }
    return false;
}

// The separators and line ends of a run of bytes, found 64 bytes at a time into bit masks: a
// line of another program's log has some 85 short fields, most of them ignored, and a search
// byte by byte stalls at every field's end. Runs of ignored fields are passed by counting
// separator bits.
class TDelimiterScan {
public:
    TDelimiterScan(const char* p, const char* end, char separator)
        : Block(p), End(end), Separator(separator) {
        Load();
    }

    // The next separator or line end; End when there is none.
    const char* Next() {
        while ((Seps | Eols) == 0)
            if (!Advance()) return End;
        const uint64_t all = Seps | Eols;
        const uint64_t lowest = all & (0 - all);
        Seps &= ~lowest;
        Eols &= ~lowest;
        return Block + std::countr_zero(lowest);
    }

    // Passes `count` separators and gives what follows the last one; nullptr when a line end
    // (left in place) or the end of the bytes comes first.
    const char* Skip(int count) {
        for (;;) {
            const uint64_t before = Eols ? (Eols & (0 - Eols)) - 1 : ~uint64_t(0);
            const int here = std::popcount(Seps & before);
            if (here >= count) {
                for (int i = 1; i < count; ++i)
                    Seps &= Seps - 1;
                const int at = std::countr_zero(Seps);
                Seps &= Seps - 1;
                return Block + at + 1;
            }
            if (Eols) return nullptr;
            count -= here;
            Seps = 0;
            if (!Advance()) return nullptr;
        }
    }

    // Passes everything up to the next line end and gives it; End when there is none.
    const char* LineEnd() {
        while (Eols == 0) {
            Seps = 0;
            if (!Advance()) return End;
        }
        const uint64_t lowest = Eols & (0 - Eols);
        Seps &= ~(lowest - 1);
        Eols &= ~lowest;
        return Block + std::countr_zero(lowest);
    }

private:
    const char* Block;
    const char* End;
    char Separator;
    uint64_t Seps = 0; // separators of the block not yet passed
    uint64_t Eols = 0; // line ends of the block not yet passed

    bool Advance() {
        Block += 64;
        if (Block >= End) {
            Block = End;
            return false;
        }
        Load();
        return true;
    }

    void Load() {
        const auto n = End - Block;
        Seps = Eols = 0;
        if (n < 64) {
            for (ptrdiff_t i = 0; i < n; ++i) {
                Seps |= static_cast<uint64_t>(Block[i] == Separator) << i;
                Eols |= static_cast<uint64_t>(IsLineEnd(Block[i])) << i;
            }
            return;
        }
#ifdef ORVALIS_SSE2
        const __m128i sep = _mm_set1_epi8(Separator);
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Block + 16 * k));
            const auto s = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, sep)));
            const auto e = static_cast<uint32_t>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
            Seps |= static_cast<uint64_t>(s) << (16 * k);
            Eols |= static_cast<uint64_t>(e) << (16 * k);
        }
#else
        for (int i = 0; i < 64; ++i) {
            Seps |= static_cast<uint64_t>(Block[i] == Separator) << i;
            Eols |= static_cast<uint64_t>(IsLineEnd(Block[i])) << i;
        }
#endif
    }
};

// A mapped field and the count of ignored fields in front of it.
struct TForeignStep {
    int Skip;
    const TForeignSlot* Slot;
};

struct TCandidate {
    char Separator = ';';
    QStringList Captions;
    const TForeignLayout* Layout = nullptr;
    int Matches = 0;
    int FittingLines = 0; // first lines with at least the header's count of fields
};
} // namespace

TForeignHeaderMatch MatchForeignHeader(const QString& header, const char* firstLines,
                                       const char* end, bool wholeFile,
                                       const TForeignLayoutTable& table) {
    const auto lines = ProbeLines(firstLines, end, wholeFile, kProbeLines);
    std::vector<TCandidate> candidates;
    int ownMatches = 0;
    for (char separator : kSeparators) {
        TCandidate c;
        c.Separator = separator;
        c.Captions = SplitCaptions(header, separator);
        ownMatches = std::max(ownMatches, OwnCaptionCount(c.Captions));
        for (const TForeignLayout& layout : table.Layouts) {
            const int n = MatchCount(layout, c.Captions);
            if (n > c.Matches) {
                c.Matches = n;
                c.Layout = &layout;
            }
        }
        for (const auto& [b, e] : lines)
            c.FittingLines += CountFields(b, e, separator) >= c.Captions.size();
        candidates.push_back(std::move(c));
    }

    TForeignHeaderMatch result;
    const TCandidate* best = &candidates.front();
    for (const TCandidate& c : candidates)
        if (c.Matches > best->Matches ||
            (c.Matches == best->Matches && c.FittingLines > best->FittingLines))
            best = &c;
    // A header with more of the tuner's own captions than of any other layout is the tuner's
    // own, and keeps the tuner's own error.
    if (best->Matches <= ownMatches && ownMatches > 0) return result;
    result.Foreign = true;

    if (best->Matches == 0) {
        const TCandidate* widest = &candidates.front();
        for (const TCandidate& c : candidates)
            if (c.Captions.size() > widest->Captions.size()) widest = &c;
        result.Error = QStringLiteral("Неизвестный формат лога: ни один заголовок не найден в "
                                      "таблице форматов: %1")
                           .arg(QuotedList(widest->Captions, kNamedCaptions));
        return result;
    }

    const TForeignLayout& layout = *best->Layout;
    TForeignLogFormat& format = result.Format;
    format.LayoutName = layout.Name;
    format.Separator = best->Separator;
    format.Captions = best->Captions;
    for (const QString& caption : format.Captions) {
        TForeignSlot slot;
        if (const TForeignColumn* c = FindColumn(layout, caption)) {
            slot.Used = true;
            slot.Field = c->Field;
            slot.Kind = c->Kind;
            slot.Inverted = c->Inverted;
        }
        format.Slots.push_back(slot);
        format.CaptionIndex.push_back(slot.Used ? OwnColumnOf(slot.Field) : -1);
    }

    QStringList missing;
    for (const QString& name : ForeignRequiredFields()) {
        const TForeignColumn* first = nullptr;
        bool found = false;
        for (const TForeignColumn& c : layout.Columns) {
            if (c.FieldName != name) continue;
            if (!first) first = &c;
            found = found || format.Captions.contains(c.Caption);
        }
        if (!found && first) missing << first->Caption;
    }
    if (!missing.isEmpty()) {
        result.Error = QStringLiteral("Формат \"%1\": не найдены необходимые заголовки: %2")
                           .arg(layout.Name, QuotedList(missing, kLogColumnCount));
        return result;
    }
    format.Decimal = FindDecimal(format, lines);
    return result;
}

TForeignHeaderMatch MatchForeignHeader(const QString& header, const char* firstLines,
                                       const char* end, bool wholeFile) {
    TForeignLayoutTable table;
    QString error;
    if (LoadForeignLayouts(table, &error))
        return MatchForeignHeader(header, firstLines, end, wholeFile, table);
    // Without the table only the tuner's own captions can be told.
    TForeignHeaderMatch result =
        MatchForeignHeader(header, firstLines, end, wholeFile, TForeignLayoutTable{});
    if (result.Foreign) result.Error = error;
    return result;
}

void ReadForeignLines(const TForeignLogFormat& format, const char* p, const char* end,
                      TObjLogList& items, uint32_t& rejected) {
    const int count = static_cast<int>(format.Slots.size());
    std::vector<TForeignStep> steps;
    int last = -1; // the last mapped position
    for (int pos = 0; pos < count; ++pos)
        if (format.Slots[static_cast<size_t>(pos)].Used) {
            steps.push_back({pos - last - 1, &format.Slots[static_cast<size_t>(pos)]});
            last = pos;
        }
    // Fields a line must still have after the last mapped one.
    const int tail = count - 1 - last;
    const char decimal = format.Decimal;

    TDelimiterScan scan(p, end, format.Separator);
    while (p < end) {
        // Filled in place; taken back when the line is rejected.
        TObjLogItem& item = items.Items.emplace_back();
        bool accepted = true;
        bool ended = false; // the line end was passed while reading a field
        const char* d = p;
        for (const TForeignStep& step : steps) {
            if (step.Skip > 0 && !(p = scan.Skip(step.Skip))) {
                accepted = false;
                break;
            }
            d = scan.Next();
            if (!ReadField(item, *step.Slot, p, d, decimal)) {
                accepted = false;
                ended = d == end || IsLineEnd(*d);
                break;
            }
            if (d == end || IsLineEnd(*d)) {
                ended = true;
                accepted = &step == &steps.back() && tail == 0;
                break;
            }
            p = d + 1;
        }
        if (accepted && !ended && tail > 1 && !scan.Skip(tail - 1)) accepted = false;
        // Fields beyond the header's count, and the rest of a rejected line, are passed over.
        if (!ended) d = scan.LineEnd();
        // Past the line end; CR LF counts as one.
        p = d == end ? end : d + 1;
        if (d < end && *d == '\r' && p < end && *p == '\n') p = scan.Next() + 1;
        if (!accepted) {
            items.Items.pop_back();
            ++rejected;
        }
    }
}
