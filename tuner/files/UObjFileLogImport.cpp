#include "UObjFileLogImport.h"

#include "TextCodec.h"
#include "UFuncOther.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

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

// Valid UTF-8 holding at least one non-ASCII character.
bool IsUtf8WithNonAscii(const char* data, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* end = p + size;
    bool nonAscii = false;
    while (p < end) {
        if (end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        nonAscii = true;
        int n;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (end - p <= n) return false;
        for (int i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        p += n + 1;
    }
    return nonAscii;
}
} // namespace

TObjFileLogImport::TObjFileLogImport(const QString& FileNameImport, bool IsSessionLog, int Format)
    : SessionLog(IsSessionLog) {
    bool failed = false;
    QByteArray bytes;
    if (!QFileInfo::exists(FileNameImport)) {
        Error = QStringLiteral("Файл не найден");
        failed = true;
    } else {
        QFile f(FileNameImport);
        if (!f.open(QIODevice::ReadOnly)) {
            Error = QStringLiteral("Не удалось прочитать файл");
            failed = true;
        } else {
            bytes = f.readAll();
            if (f.error() != QFileDevice::NoError) {
                Error = QStringLiteral("Не удалось прочитать файл");
                failed = true;
                bytes.clear();
            } else {
                IsLoaded = true;
                FileName = FileNameImport;
            }
            f.close();
        }
    }
    IsParsed = true;
    IsNoEmpty = true;

    // Only the header needs the encoding: data fields are numbers, and anything else in them
    // fails alike in every encoding.
    bool utf8 = false;
    qsizetype start = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        utf8 = true;
        start = 3;
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        bytes = DecodeText(bytes).toUtf8();
        utf8 = true;
    } else {
        utf8 = IsUtf8WithNonAscii(bytes.constData(), bytes.size());
    }
    const char* begin = bytes.constData() + start;
    const char* end = bytes.constData() + bytes.size();

    const char* headerEnd = FindLineEnd(begin, end);
    const char* dataBegin = SkipLineEnd(headerEnd, end);
    QString header;
    if (!failed) {
        const qsizetype headerSize = headerEnd - begin;
        header = utf8 ? QString::fromUtf8(begin, headerSize) : DecodeCp1251(begin, headerSize);
        // Fewer than two lines: nothing after the header's line end (or no header at all).
        if (begin == end || dataBegin == end) {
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
    }

    const bool tab = !IsSessionLog && Format == 1;
    const QString separator = tab ? QStringLiteral("\t") : QStringLiteral(",");

    CountCaption = 0;
    if (!failed) {
        LogCaption = SplitText(separator, header);
        if (LogCaption.size() > 1) {
            CountCaption = static_cast<uint16_t>(std::min<qsizetype>(LogCaption.size(), 65535));
        } else {
            IsParsed = false;
            Error = QStringLiteral("Не верный формат заголовка файла");
            failed = true;
        }
    }

    if (!failed) {
        QString missing;
        for (int c : SessionLogColumns()) {
            const QString& caption = LogColumnCaption(c);
            const bool found =
                std::any_of(LogCaption.cbegin(), LogCaption.cend(), [&caption](const QString& s) {
                    return s.compare(caption, Qt::CaseInsensitive) == 0;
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
        }
    }

    if (!failed) {
        CaptionIndex = ImportCaption(LogCaption);
        ParseData(dataBegin, end, tab ? '\t' : ',');
        if (LogItems.Items.empty()) {
            IsParsed = false;
            Error = QStringLiteral("Не удалось распарсить ни одну запись из лога");
        }
    }
}

void TObjFileLogImport::ParseData(const char* p, const char* end, char separator) {
    const int count = CountCaption;
    const int* table = CaptionIndex.data();
    while (p < end) {
        TObjLogItem item;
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
        p = SkipLineEnd(FindLineEnd(p, end), end);
        if (accepted)
            LogItems.Items.push_back(item);
        else
            ++CountErrorImorpted;
    }
}
