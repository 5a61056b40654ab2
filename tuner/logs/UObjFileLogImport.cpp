#include "UObjFileLogImport.h"

#include "TextCodec.h"
#include "UForeignLogImport.h"
#include "UFuncOther.h"
#include "ULogBytes.h"
#include "ULogFieldRead.h"
#include "ULogPieces.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <optional>

namespace {
bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

// Past the line end at p (CR LF counts as one).
const char* SkipLineEnd(const char* p, const char* end) {
    if (p < end && *p == '\r') {
        ++p;
        if (p < end && *p == '\n') ++p;
    } else if (p < end && *p == '\n') {
        ++p;
    }
    return p;
}

const char* FindLineEnd(const char* p, const char* end) {
    while (p < end && !IsLineEnd(*p))
        ++p;
    return p;
}

// The lines in [p, end): as many as the line ends (CR LF counting once), and one more for a
// last line without one. The line ends are found with memchr, which scans many bytes a step.
size_t CountLines(const char* p, const char* end) {
    size_t n = 0;
    while (p < end) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* stretch = lf ? lf : end;
        // A CR ends a line of its own unless the LF follows it.
        for (auto* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(stretch - p))); cr;
             cr = static_cast<const char*>(std::memchr(cr + 1, '\r', size_t(stretch - cr - 1))))
            if (!lf || cr + 1 != lf) ++n;
        if (!lf) return n + (IsLineEnd(end[-1]) ? 0 : 1);
        ++n;
        p = lf + 1;
    }
    return n;
}

// Where a piece's samples go. Appended to a list, a rejected line's sample taken back:
struct TAppendLines {
    static constexpr bool kValues = true;
    std::deque<TObjLogItem>& Items;
    TObjLogItem& Next() { return Items.emplace_back(); }
    void Reject() { Items.pop_back(); }
};

// Or one place after another, made ready beforehand; a rejected line's place is marked.
struct TPlaceLines {
    static constexpr bool kValues = true;
    std::deque<TObjLogItem>::iterator At;
    char* Rejected; // a mark for each place
    size_t Room;    // the places made: the lines counted before
    size_t Taken = 0;
    TObjLogItem Spare; // for lines beyond the count, in a file changed since it was counted
    TObjLogItem& Next() { return Taken++ < Room ? *At++ : Spare; }
    void Reject() {
        if (Taken <= Room) Rejected[Taken - 1] = 1;
    }
};

// Or only counted: each line judged, no value kept.
struct TCountLines {
    static constexpr bool kValues = false;
    TObjLogItem Scratch;
    size_t Accepted = 0;
    TObjLogItem& Next() {
        ++Accepted;
        return Scratch;
    }
    void Reject() { --Accepted; }
};

// Bytes after the header that another program's layout is told from: at least this much, and
// at least the file's first megabyte.
constexpr qsizetype kForeignProbe = 64 * 1024;
constexpr qsizetype kForeignFirstBytes = 1 << 20;
// A piece of the data that one thread parses at a time: large enough that the threads cost
// nothing, small enough that the pieces in flight take little memory.
constexpr qsizetype kPieceBytes = 1 << 20;
} // namespace

// The header line after a BOM, decoded, and where the data begin.
struct TObjFileLogImport::THeaderLine {
    QString Text;
    qsizetype DataBegin = 0;
    bool SecondLine = false; // a line follows the header
};

// What one piece of the data gave.
struct TObjFileLogImport::TPiece {
    TObjLogList Items;
    size_t Counted = 0;   // the samples when they are only counted
    bool Changed = false; // the lines were not those counted before
    uint32_t Rejected = 0;
    bool LastLineCut = false;
};

TObjFileLogImport::TObjFileLogImport(const QString& FileNameImport, bool IsSessionLog, int Format,
                                     TLogReadWatch* Watch, ILogSampleSink* Sink)
    : SessionLog(IsSessionLog) {
    IsParsed = true;
    IsNoEmpty = true;
    if (!QFileInfo::exists(FileNameImport)) {
        Error = QStringLiteral("Файл не найден");
        return;
    }
    QFile f(FileNameImport);
    TLogBytes in;
    if (!f.open(QIODevice::ReadOnly) || !in.Load(f)) {
        Error = QStringLiteral("Не удалось прочитать файл");
        return;
    }
    IsLoaded = true;
    FileName = FileNameImport;
    Source = &in;
    Read(in, IsSessionLog, Format, Watch, Sink);
    Source = nullptr;
    if (in.Shrunk() || Changed) TellShrunk();
}

void TObjFileLogImport::Read(TLogBytes& in, bool IsSessionLog, int Format, TLogReadWatch* Watch,
                             ILogSampleSink* Sink) {
    const THeaderLine header = ReadHeaderLine(in);
    const bool tab = !IsSessionLog && Format == 1;
    bool headerRejected = false;
    bool failed = !TakeHeader(header, tab, headerRejected);

    // A general log whose header is none of the tuner's own may be another program's.
    std::optional<TForeignLogFormat> foreign;
    if (headerRejected && !IsSessionLog) foreign = MatchForeign(in, header, failed);
    if (failed) return;

    CaptionIndex = foreign ? foreign->CaptionIndex : ImportCaption(LogCaption);
    Slots = LogFieldSlots(CaptionIndex);
    Slots.resize(std::min<size_t>(Slots.size(), CountCaption));
    if (Sink) Sink->Begin(CaptionIndex);
    ReadData(in.Begin() + header.DataBegin, in.End(), tab ? '\t' : ',',
             foreign ? &*foreign : nullptr, Watch, Sink);
    TellOutcome(Watch);
}

TObjFileLogImport::THeaderLine TObjFileLogImport::ReadHeaderLine(TLogBytes& in) {
    // Only the header needs the encoding: data fields are numbers, and anything else in them
    // fails alike in every encoding. Without a BOM the header decides: valid UTF-8 with
    // non-ASCII characters is UTF-8, anything else Windows-1251.
    bool utf8 = false;
    qsizetype start = 0;
    const QByteArray head(in.Begin(), std::min<qsizetype>(in.Length(), 3));
    if (head.startsWith("\xEF\xBB\xBF")) {
        utf8 = true;
        start = 3;
    } else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        in.Replace(DecodeText(QByteArray(in.Begin(), in.Length())).toUtf8());
        utf8 = true;
    }

    const char* const b = in.Begin();
    const qsizetype n = in.Length();
    qsizetype h = start;
    while (h < n && !IsLineEnd(b[h]))
        ++h;
    THeaderLine line;
    line.DataBegin = h;
    if (h < n) {
        ++line.DataBegin;
        if (b[h] == '\r' && line.DataBegin < n && b[line.DataBegin] == '\n') ++line.DataBegin;
    }
    line.SecondLine = line.DataBegin < n;
    const qsizetype headerSize = h - start;
    if (!utf8) utf8 = IsUtf8WithNonAscii(b + start, headerSize);
    line.Text =
        utf8 ? QString::fromUtf8(b + start, headerSize) : DecodeCp1251(b + start, headerSize);
    return line;
}

bool TObjFileLogImport::TakeHeader(const THeaderLine& Header, bool Tab, bool& HeaderRejected) {
    CountCaption = 0;
    if (!Header.SecondLine) {
        IsParsed = false;
        IsNoEmpty = false;
        Error = QStringLiteral("Файл пуст");
        return false;
    }
    if (Header.Text.size() < 4) {
        IsParsed = false;
        IsNoEmpty = false;
        Error = QStringLiteral("Пустой заголовок файла");
        return false;
    }

    LogCaption = SplitText(Tab ? QStringLiteral("\t") : QStringLiteral(","), Header.Text);
    if (LogCaption.size() <= 1) {
        IsParsed = false;
        Error = QStringLiteral("Не верный формат заголовка файла");
        HeaderRejected = true;
        return false;
    }
    CountCaption = static_cast<uint16_t>(std::min<qsizetype>(LogCaption.size(), 65535));

    QString missing;
    for (int c : SessionLogColumns()) {
        const QString& caption = LogColumnCaption(c);
        const bool found =
            std::any_of(LogCaption.cbegin(), LogCaption.cend(), [&caption](const QString& s) {
                return s.size() == caption.size() && s.compare(caption, Qt::CaseInsensitive) == 0;
            });
        if (found) continue;
        if (missing.isEmpty())
            missing = QStringLiteral("Не найденны необходимые заголовки:");
        else
            missing += u',';
        missing += QStringLiteral(" \"") + caption + u'"';
    }
    if (missing.isEmpty()) return true;
    IsParsed = false;
    Error = missing;
    HeaderRejected = true;
    return false;
}

std::optional<TForeignLogFormat>
TObjFileLogImport::MatchForeign(const TLogBytes& in, const THeaderLine& Header, bool& Failed) {
    const qsizetype probeEnd =
        std::min(in.Length(), std::max(kForeignFirstBytes, Header.DataBegin + kForeignProbe));
    TForeignHeaderMatch match = MatchForeignHeader(Header.Text, in.Begin() + Header.DataBegin,
                                                   in.Begin() + probeEnd, probeEnd == in.Length());
    if (!match.Foreign) return std::nullopt;
    if (!match.Format.Captions.isEmpty()) LogCaption = match.Format.Captions;
    Error = match.Error;
    Failed = !Error.isEmpty();
    IsParsed = !Failed;
    if (Failed) return std::nullopt;
    LayoutName = match.Format.LayoutName;
    CountCaption = static_cast<uint16_t>(std::min<qsizetype>(LogCaption.size(), 65535));
    return std::move(match.Format);
}

void TObjFileLogImport::ReadData(const char* begin, const char* end, char Separator,
                                 const TForeignLogFormat* Foreign, TLogReadWatch* Watch,
                                 ILogSampleSink* Sink) {
    const std::vector<const char*> bounds = CutAtLineEnds(begin, end, kPieceBytes);
    if (Sink || Foreign)
        ReadPieces(bounds, Separator, Foreign, Watch, Sink);
    else
        ReadInPlace(bounds, Separator, Watch);
}

// Each piece's samples in a list of their own, joined or handed on in order.
void TObjFileLogImport::ReadPieces(const std::vector<const char*>& bounds, char Separator,
                                   const TForeignLogFormat* Foreign, TLogReadWatch* Watch,
                                   ILogSampleSink* Sink) {
    const size_t count = bounds.size() - 1;
    std::vector<TPiece> pieces(count);
    const unsigned threads = ReaderThreads();
    // Few pieces in flight: their memory is used again for the next ones, and a sink that takes
    // the samples as they come keeps a long log from being held whole.
    const size_t ahead = 2 * size_t(threads);
    const bool keep = !Sink || Sink->KeepsSamples();
    // Each piece is read into a buffer of its thread's while it is parsed; the buffers go back
    // to a pool, so there are only as many as pieces parsed at once.
    std::mutex poolLock;
    std::vector<QByteArray> pool;
    auto parse = [&](size_t i) {
        QByteArray buffer;
        {
            std::lock_guard lock(poolLock);
            if (!pool.empty()) {
                buffer = std::move(pool.back());
                pool.pop_back();
            }
        }
        const auto [begin, end] = Source->Piece(bounds[i], bounds[i + 1], buffer);
        ParsePiece(begin, end, Separator, Foreign, keep, pieces[i]);
        std::lock_guard lock(poolLock);
        pool.push_back(std::move(buffer));
    };
    auto deliver = [&](size_t i) {
        TPiece& piece = pieces[i];
        CountErrorImorpted += piece.Rejected;
        LastLineCut = piece.LastLineCut;
        auto& items = piece.Items.Items;
        Accepted += items.size() + piece.Counted;
        if (Sink) {
            if (keep) Sink->Take(piece.Items);
        } else if (LogItems.Items.empty()) {
            LogItems.Items.swap(items);
        } else {
            LogItems.Items.insert(LogItems.Items.end(), std::make_move_iterator(items.begin()),
                                  std::make_move_iterator(items.end()));
        }
        piece.Items.Clear();
        return Progress(Watch, bounds, i);
    };
    RunPiecesInOrder(count, threads, ahead, parse, deliver);
}

void TObjFileLogImport::ParsePiece(const char* begin, const char* end, char Separator,
                                   const TForeignLogFormat* Foreign, bool Keep, TPiece& Out) const {
    if (Foreign) {
        ReadForeignLines(*Foreign, begin, end, Out.Items, Out.Rejected);
        if (!Keep) {
            Out.Counted = Out.Items.Items.size();
            Out.Items.Clear();
        }
    } else if (!Keep) {
        TCountLines lines;
        ParseData(begin, end, Separator, lines, Out);
        Out.Counted = lines.Accepted;
    } else {
        TAppendLines lines{Out.Items.Items};
        ParseData(begin, end, Separator, lines, Out);
    }
}

// The list made as long as the lines first, every piece parsed into its own stretch of it, the
// rejected lines' places closed up at the end: no sample is copied from one list into another.
void TObjFileLogImport::ReadInPlace(const std::vector<const char*>& bounds, char Separator,
                                    TLogReadWatch* Watch) {
    const size_t count = bounds.size() - 1;
    const unsigned threads = ReaderThreads();
    std::vector<size_t> first(count + 1, 0); // each piece's first line
    RunPiecesInOrder(
        count, threads, count,
        [&](size_t i) { first[i + 1] = CountLines(bounds[i], bounds[i + 1]); },
        [](size_t) { return true; });
    for (size_t i = 0; i < count; ++i)
        first[i + 1] += first[i];
    auto& items = LogItems.Items;
    items.resize(first[count]);
    std::vector<char> rejected(first[count], 0);
    std::vector<TPiece> pieces(count);
    auto parse = [&](size_t i) {
        TPlaceLines lines{items.begin() + static_cast<std::ptrdiff_t>(first[i]),
                          rejected.data() + first[i],
                          first[i + 1] - first[i],
                          0,
                          {}};
        ParseData(bounds[i], bounds[i + 1], Separator, lines, pieces[i]);
        pieces[i].Changed = lines.Taken != lines.Room;
    };
    auto deliver = [&](size_t i) {
        Changed = Changed || pieces[i].Changed;
        CountErrorImorpted += pieces[i].Rejected;
        LastLineCut = pieces[i].LastLineCut;
        return Progress(Watch, bounds, i);
    };
    RunPiecesInOrder(count, threads, count, parse, deliver);
    if (CountErrorImorpted > 0) {
        size_t kept = 0;
        for (size_t k = 0; k < items.size(); ++k)
            if (!rejected[k]) {
                if (kept != k) items[kept] = std::move(items[k]);
                ++kept;
            }
        items.resize(kept);
    }
    Accepted = items.size();
}

bool TObjFileLogImport::Progress(TLogReadWatch* Watch, const std::vector<const char*>& bounds,
                                 size_t piece) const {
    // The file got shorter: what is left to deliver may be zeros, and the whole is refused.
    if (Source && Source->Faulted()) return false;
    if (!Watch) return true;
    Watch->Bytes = bounds[piece + 1] - bounds.front();
    return !Watch->Cancel;
}

void TObjFileLogImport::TellShrunk() {
    LogItems.Clear();
    CountErrorImorpted = 0;
    Accepted = 0;
    LastLineCut = false;
    IsParsed = false;
    Error = QStringLiteral("Файл стал короче, пока его читали");
}

void TObjFileLogImport::TellOutcome(const TLogReadWatch* Watch) {
    if (Watch && Watch->Cancel) {
        LogItems.Clear();
        CountErrorImorpted = 0;
        IsParsed = false;
        Error = QStringLiteral("Чтение прервано");
        return;
    }
    if (Accepted == 0) {
        IsParsed = false;
        Error = QStringLiteral("Не удалось распарсить ни одну запись из лога");
    }
}

template <typename TLines>
void TObjFileLogImport::ParseData(const char* p, const char* end, char separator, TLines& Lines,
                                  TPiece& Out) const {
    const size_t count = Slots.size();
    const TLogFieldSlot* fill = Slots.data();
    const TLogFieldStops stops = LogFieldStops(separator);
    while (p < end) {
        // Filled in place; taken back when the line is rejected.
        TObjLogItem& item = Lines.Next();
        bool accepted = true;
        for (size_t pos = 0; pos < count; ++pos) {
            const char* field = p;
            bool taken = false;
            p = ReadLogField<TLines::kValues>(item, fill[pos], p, end, stops, taken);
            const bool bySeparator = p < end && *p == separator;
            // A line end right after a separator, or an empty line, brings no further field.
            if ((!bySeparator && p == field) || !taken) {
                accepted = false;
                break;
            }
            if (bySeparator) {
                ++p;
            } else if (pos + 1 < count) {
                accepted = false; // the line ends before the header's count of fields
                break;
            }
        }
        const char* lineEnd = FindLineEnd(p, end);
        p = SkipLineEnd(lineEnd, end);
        Out.LastLineCut = !accepted && lineEnd == end;
        if (!accepted) {
            Lines.Reject();
            ++Out.Rejected;
        }
    }
}
