/*
 * Writes and reads the wideband readings kept beside a log, and puts them back onto its samples.
 * Both directions meet in the key: it is hashed from the sample's session-log text when a row is
 * written and hashed again when a sample is matched, so rows carry no line numbers. Reading parses
 * the whole sidecar into rows, and the matcher then walks samples and rows forward together, which
 * requires the samples in log order.
 */
#include "UWidebandSidecar.h"

#include "ULogColumns.h"

#include <QFile>
#include <charconv>
#include <cstring>

QString WidebandSidecarPath(const QString& LogPath) {
    return LogPath + QStringLiteral(".wb");
}

// The key rests on the exact text AppendLogDataLine gives for the session layout. Any change to
// that text changes the keys, and sidecars already written would no longer match their logs.
uint32_t WidebandSampleKey(const TObjLogItem& LogItem) {
    QByteArray line;
    AppendLogDataLine(line, LogItem, TLogLayout::Session, SessionLogColumns());
    uint32_t h = 2166136261u; // FNV-1a
    // The cast keeps a byte above 127 from being sign-extended where char is signed; the
    // multiplication wraps modulo 2^32.
    for (const char c : line)
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h;
}

void AppendWidebandLine(QByteArray& Out, const TObjLogItem& LogItem) {
    if (LogItem.WbState == 0) return;
    char num[32];
    const auto put = [&](auto value, char after) {
        const auto r = std::to_chars(num, num + sizeof num, value);
        Out.append(num, r.ptr - num);
        Out.append(after);
    };
    put(WidebandSampleKey(LogItem), ';');
    put(static_cast<unsigned>(LogItem.WbState), ';');
    // The shortest text that reads back to the same float: re-learning gets the same lambda.
    put(LogItem.WbLambda, ';');
    Out.append(LogItem.AdditWideband ? "1\r\n" : "0\r\n");
}

namespace {
// Moves p past the separator only on success. The separator must directly follow the number, so
// "12x;" fails, and so does a number that runs to the end of the line.
template <typename T> bool Field(const char*& p, const char* end, T& value, char stop) {
    const auto r = std::from_chars(p, end, value);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != stop) return false;
    p = r.ptr + 1;
    return true;
}

bool ParseRow(const char* p, const char* end, TWidebandRow& row) {
    unsigned state = 0;
    if (!Field(p, end, row.Key, ';') || !Field(p, end, state, ';')) return false;
    unsigned used = 0;
    if (!Field(p, end, row.Lambda, ';')) return false;
    const auto r = std::from_chars(p, end, used);
    if (r.ec != std::errc() || r.ptr != end || used > 1) return false;
    row.Used = used == 1;
    // State is parsed as a wide unsigned and checked before narrowing, so 257 is refused rather
    // than becoming 1.
    if (state < 1 || state > static_cast<unsigned>(TSampleWbState::Error)) return false;
    row.State = static_cast<uint8_t>(state);
    return true;
}
} // namespace

bool ReadWidebandSidecar(const QString& LogPath, std::vector<TWidebandRow>* Rows, int* Broken,
                         QString* Error) {
    Rows->clear();
    if (Broken) *Broken = 0;
    QFile f(WidebandSidecarPath(LogPath));
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (Error) *Error = f.errorString();
        return false;
    }
    const QByteArray all = f.readAll();
    const char* p = all.constData();
    const char* const end = p + all.size();
    while (p < end) {
        const char* nl =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char* lineEnd = nl ? nl : end;
        const char* e = lineEnd;
        if (e > p && e[-1] == '\r') --e;
        TWidebandRow row;
        if (e > p) {
            if (ParseRow(p, e, row))
                Rows->push_back(row);
            else if (Broken)
                ++*Broken;
        }
        // A last line without a line feed is still parsed, and then p reaches the end and the loop
        // stops.
        p = nl ? nl + 1 : end;
    }
    return true;
}

void TWidebandMatcher::Apply(TObjLogItem& LogItem) {
    // A few rows ahead: a row whose log line a crash cut off must not stop the rest.
    constexpr size_t kLookAhead = 8;
    if (Next >= Rows.size()) return;
    const uint32_t key = WidebandSampleKey(LogItem);
    // With Next at 3 and the match at row 5, Next becomes 6 and rows 3 and 4 are passed over for
    // good. Without a match Next stays, so a sample that has no row uses none up.
    for (size_t k = Next; k < Rows.size() && k < Next + kLookAhead; ++k) {
        const TWidebandRow& row = Rows[k];
        if (row.Key != key) continue;
        LogItem.WbState = row.State;
        LogItem.WbLambda = row.Lambda;
        LogItem.StudyWideband = row.State == static_cast<uint8_t>(TSampleWbState::Valid);
        LogItem.AdditWideband = row.Used && LogItem.StudyWideband;
        Next = k + 1;
        return;
    }
}

void TWidebandMatcher::ApplyTo(const QString& LogPath, TObjLogList& List) {
    std::vector<TWidebandRow> rows;
    // An unreadable sidecar leaves the samples as the log alone tells them.
    if (!ReadWidebandSidecar(LogPath, &rows) || rows.empty()) return;
    TWidebandMatcher matcher(std::move(rows));
    for (TObjLogItem& item : List.Items)
        matcher.Apply(item);
}
