#include "UObjFileLogImport.h"

#include "TextCodec.h"
#include "UChunkReader.h"
#include "UForeignLogImport.h"
#include "UFuncOther.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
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

// Bytes after the header that another program's layout is told from.
constexpr qsizetype kForeignProbe = 64 * 1024;
} // namespace

// The header line after a BOM, decoded, and where the data begin.
struct TObjFileLogImport::THeaderLine {
    QString Text;
    qsizetype DataBegin = 0;
    bool SecondLine = false; // a line follows the header
};

TObjFileLogImport::TObjFileLogImport(const QString& FileNameImport, bool IsSessionLog, int Format,
                                     TLogReadWatch* Watch)
    : SessionLog(IsSessionLog) {
    IsParsed = true;
    IsNoEmpty = true;
    if (!QFileInfo::exists(FileNameImport)) {
        Error = QStringLiteral("Файл не найден");
        return;
    }
    QFile f(FileNameImport);
    if (!f.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("Не удалось прочитать файл");
        return;
    }
    TChunkReader in(&f);
    while (in.Len < 3 && in.More()) {
    }
    if (in.Failed) {
        Error = QStringLiteral("Не удалось прочитать файл");
        return;
    }
    IsLoaded = true;
    FileName = FileNameImport;

    const THeaderLine header = ReadHeaderLine(in);
    const bool tab = !IsSessionLog && Format == 1;
    bool headerRejected = false;
    bool failed = !TakeHeader(in, header, tab, headerRejected);

    // A general log whose header is none of the tuner's own may be another program's.
    std::optional<TForeignLogFormat> foreign;
    if (headerRejected && !IsSessionLog) foreign = MatchForeign(in, header, failed);
    if (failed) return;

    CaptionIndex = foreign ? foreign->CaptionIndex : ImportCaption(LogCaption);
    in.Pos = header.DataBegin;
    ReadData(in, f, tab ? '\t' : ',', foreign ? &*foreign : nullptr, Watch);
    TellOutcome(in, Watch);
}

TObjFileLogImport::THeaderLine TObjFileLogImport::ReadHeaderLine(TChunkReader& in) {
    // Only the header needs the encoding: data fields are numbers, and anything else in them
    // fails alike in every encoding. Without a BOM the header decides: valid UTF-8 with
    // non-ASCII characters is UTF-8, anything else Windows-1251.
    bool utf8 = false;
    const QByteArray head(in.At(0), std::min<qsizetype>(in.Len, 3));
    if (head.startsWith("\xEF\xBB\xBF")) {
        utf8 = true;
        in.Pos = 3;
    } else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        while (in.More()) {
        }
        in.Replace(DecodeText(QByteArray(in.At(0), in.Len)).toUtf8());
        utf8 = true;
    }

    // The header line, and whether a second line follows it.
    qsizetype h = in.Pos;
    for (;;) {
        while (h < in.Len && !IsLineEnd(in.Byte(h)))
            ++h;
        if (h < in.Len || !in.More()) break;
    }
    THeaderLine line;
    line.DataBegin = h;
    if (h < in.Len) {
        ++line.DataBegin;
        if (in.Byte(h) == '\r' && (line.DataBegin < in.Len || in.More()) &&
            in.Byte(line.DataBegin) == '\n')
            ++line.DataBegin;
    }
    line.SecondLine = line.DataBegin < in.Len || in.More();
    const qsizetype headerSize = h - in.Pos;
    if (!utf8) utf8 = IsUtf8WithNonAscii(in.At(in.Pos), headerSize);
    line.Text = utf8 ? QString::fromUtf8(in.At(in.Pos), headerSize)
                     : DecodeCp1251(in.At(in.Pos), headerSize);
    return line;
}

bool TObjFileLogImport::TakeHeader(const TChunkReader& in, const THeaderLine& Header, bool Tab,
                                   bool& HeaderRejected) {
    CountCaption = 0;
    if (in.Failed) {
        Error = QStringLiteral("Не удалось прочитать файл");
        IsLoaded = false;
        return false;
    }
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
TObjFileLogImport::MatchForeign(TChunkReader& in, const THeaderLine& Header, bool& Failed) {
    while (!in.Eof && in.Len - Header.DataBegin < kForeignProbe && in.More()) {
    }
    TForeignHeaderMatch match =
        MatchForeignHeader(Header.Text, in.At(Header.DataBegin), in.At(in.Len), in.Eof);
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

void TObjFileLogImport::ReadData(TChunkReader& in, const QFile& f, char Separator,
                                 const TForeignLogFormat* Foreign, TLogReadWatch* Watch) {
    qsizetype clean = 0; // bytes after Pos already known to hold no line end
    for (;;) {
        // Whole lines only; a CR at the very end may have its LF in the next chunk.
        qsizetype cut = in.Len;
        if (!in.Eof) {
            const char* d = in.At(0);
            qsizetype limit = in.Len;
            if (limit > in.Pos && d[limit - 1] == '\r') --limit;
            cut = in.Pos;
            for (qsizetype i = limit; i > in.Pos + clean; --i)
                if (IsLineEnd(d[i - 1])) {
                    cut = i;
                    break;
                }
            clean = cut > in.Pos ? 0 : limit - in.Pos;
        }
        if (cut > in.Pos) {
            if (Foreign)
                ReadForeignLines(*Foreign, in.At(in.Pos), in.At(cut), LogItems, CountErrorImorpted);
            else
                ParseData(in.At(in.Pos), in.At(cut), Separator);
            in.Pos = cut;
        }
        if (Watch) Watch->Bytes = f.pos();
        if (in.Eof || (Watch && Watch->Cancel)) break;
        in.Compact();
        in.More();
    }
}

void TObjFileLogImport::TellOutcome(const TChunkReader& in, const TLogReadWatch* Watch) {
    if (Watch && Watch->Cancel) {
        LogItems.Clear();
        CountErrorImorpted = 0;
        IsParsed = false;
        Error = QStringLiteral("Чтение прервано");
        return;
    }
    if (in.Failed) {
        LogItems.Clear();
        CountErrorImorpted = 0;
        IsLoaded = false;
        Error = QStringLiteral("Не удалось прочитать файл");
        return;
    }
    if (LogItems.Items.empty()) {
        IsParsed = false;
        Error = QStringLiteral("Не удалось распарсить ни одну запись из лога");
    }
}

void TObjFileLogImport::ParseData(const char* p, const char* end, char separator) {
    const int count = CountCaption;
    const int* table = CaptionIndex.data();
    while (p < end) {
        // Filled in place; taken back when the line is rejected.
        TObjLogItem& item = LogItems.Items.emplace_back();
        bool accepted = true;
        for (int pos = 0; pos < count; ++pos) {
            const char* field = p;
            while (p < end && *p != separator && !IsLineEnd(*p))
                ++p;
            const bool bySeparator = p < end && *p == separator;
            // A line end right after a separator, or an empty line, brings no further field.
            if (!bySeparator && p == field) {
                accepted = false;
                break;
            }
            const int column = table[pos];
            if (column < 0 || !ImportField(item, column, field, p)) {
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
        LastLineCut = !accepted && lineEnd == end;
        if (!accepted) {
            LogItems.Items.pop_back();
            ++CountErrorImorpted;
        }
    }
}
