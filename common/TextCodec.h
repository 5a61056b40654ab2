#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text files of the system: read with a BOM first (UTF-8, UTF-16), else UTF-8 when the bytes
// are valid UTF-8 holding non-ASCII characters, else Windows-1251. Written in Windows-1251
// without BOM; a text that Windows-1251 cannot hold, or whose Windows-1251 bytes would read as
// UTF-8 or begin like a BOM, is written as UTF-8 with a BOM instead: what is written reads back
// the same.

QString DecodeText(const QByteArray& bytes);
// Complete, valid UTF-8 holding at least one non-ASCII character (overlong forms, surrogates and
// a sequence cut off at the end are not).
bool IsUtf8WithNonAscii(const char* data, qsizetype size);
QByteArray EncodeText(const QString& text, bool* usedUtf8 = nullptr);

// Windows-1251 only; false when a character has no Windows-1251 byte.
bool EncodeCp1251(const QString& text, QByteArray& out);
QString DecodeCp1251(const char* data, qsizetype size);
inline QString DecodeCp1251(const QByteArray& bytes) {
    return DecodeCp1251(bytes.constData(), bytes.size());
}

// Lines split at CR LF, LF or CR; a final line end adds no empty line.
QStringList SplitLines(const QString& text);
// Lines joined with CR LF, each line ended.
QString JoinLinesCrLf(const QStringList& lines);

bool ReadTextFile(const QString& path, QString& text, QString* error = nullptr);
// Writes the whole file beside the old one and renames it over only when complete.
bool WriteTextFileAtomic(const QString& path, const QString& text, QString* error = nullptr);
