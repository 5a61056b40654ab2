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
    qsizetype dataBegin = h;
    if (h < in.Len) {
        ++dataBegin;
        if (in.Byte(h) == '\r' && (dataBegin < in.Len || in.More()) && in.Byte(dataBegin) == '\n')
            ++dataBegin;
    }
    const bool secondLine = dataBegin < in.Len || in.More();
    const qsizetype headerSize = h - in.Pos;
    if (!utf8) utf8 = IsUtf8WithNonAscii(in.At(in.Pos), headerSize);
    const QString header = utf8 ? QString::fromUtf8(in.At(in.Pos), headerSize)
                                : DecodeCp1251(in.At(in.Pos), headerSize);

    bool failed = false;
    if (in.Failed) {
        Error = QStringLiteral("Не удалось прочитать файл");
        IsLoaded = false;
        failed = true;
    } else if (!secondLine) {
        IsParsed = false;
        IsNoEmpty = false;
        Error = QStringLiteral("Файл пуст");
        failed = true;
    } else if (header.size() < 4) {
        IsParsed = false;
        IsNoEmpty = false;
        Error = QStringLiteral("Пустой заголовок файла");
        failed = true;
    }

    const bool tab = !IsSessionLog && Format == 1;
    const QString separator = tab ? QStringLiteral("\t") : QStringLiteral(",");

    CountCaption = 0;
    bool headerRejected = false;
    if (!failed) {
        LogCaption = SplitText(separator, header);
        if (LogCaption.size() > 1) {
            CountCaption = static_cast<uint16_t>(std::min<qsizetype>(LogCaption.size(), 65535));
        } else {
            IsParsed = false;
            Error = QStringLiteral("Не верный формат заголовка файла");
            failed = true;
            headerRejected = true;
        }
    }

    if (!failed) {
        QString missing;
        for (int c : SessionLogColumns()) {
            const QString& caption = LogColumnCaption(c);
            const bool found =
                std::any_of(LogCaption.cbegin(), LogCaption.cend(), [&caption](const QString& s) {
                    return s.size() == caption.size() &&
                           s.compare(caption, Qt::CaseInsensitive) == 0;
                });
            if (found) continue;
            if (missing.isEmpty())
                missing = QStringLiteral("Не найденны необходимые заголовки:");
            else
                missing += u',';
            missing += QStringLiteral(" \"") + caption + u'"';
        }
        if (!missing.isEmpty()) {
            IsParsed = false;
            Error = missing;
            failed = true;
            headerRejected = true;
        }
    }

    // A general log whose header is none of the tuner's own may be another program's.
    std::optional<TForeignLogFormat> foreign;
    if (headerRejected && !IsSessionLog) {
        while (!in.Eof && in.Len - dataBegin < kForeignProbe && in.More()) {
        }
        TForeignHeaderMatch match =
            MatchForeignHeader(header, in.At(dataBegin), in.At(in.Len), in.Eof);
        if (match.Foreign) {
            if (!match.Format.Captions.isEmpty()) LogCaption = match.Format.Captions;
            Error = match.Error;
            failed = !Error.isEmpty();
            IsParsed = !failed;
            if (!failed) {
                LayoutName = match.Format.LayoutName;
                CountCaption = static_cast<uint16_t>(std::min<qsizetype>(LogCaption.size(), 65535));
                foreign = std::move(match.Format);
            }
        }
    }
    if (failed) return;

    CaptionIndex = foreign ? foreign->CaptionIndex : ImportCaption(LogCaption);
    const char sep = tab ? '\t' : ',';
    in.Pos = dataBegin;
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
            if (foreign)
                ReadForeignLines(*foreign, in.At(in.Pos), in.At(cut), LogItems, CountErrorImorpted);
            else
                ParseData(in.At(in.Pos), in.At(cut), sep);
            in.Pos = cut;
        }
        if (Watch) Watch->Bytes = f.pos();
        if (in.Eof || (Watch && Watch->Cancel)) break;
        in.Compact();
        in.More();
    }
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
