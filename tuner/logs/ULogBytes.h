#pragma once

#include "UMappedSpans.h"

#include <QByteArray>
#include <atomic>
#include <utility>

class QFile;

// A log's bytes as one span: the file mapped into memory where the system allows it, so nothing
// is copied; else (a pipe, a device, an empty file) read whole. A mapped file that another
// program cuts shorter meanwhile does not end the process: what it lost reads as zeros, and
// Shrunk tells the reader to refuse what it read.
class TLogBytes {
public:
    // File: open for reading, and kept open while the bytes are used. False on a read error.
    bool Load(QFile& File);
    // Text decoded elsewhere takes the place of the file's bytes.
    void Replace(QByteArray Bytes);

    const char* Begin() const { return Data; }
    const char* End() const { return Data + Size; }
    qsizetype Length() const { return Size; }
    // The mapped file lost bytes since it was mapped: a page was gone when it was read, or the
    // file is now shorter than the bytes read.
    bool Shrunk() const;
    // The bytes of [Begin, End), a part of the span, to parse: for a mapped file copied into
    // Buffer with one read, which costs less than bringing the mapped pages in one by one;
    // else the span itself. A file cut shorter meanwhile gives fewer bytes, and Shrunk tells it.
    std::pair<const char*, const char*> Piece(const char* Begin, const char* End,
                                              QByteArray& Buffer) const;
    // Only what the reading met, without asking the file: cheap enough for every piece.
    bool Faulted() const { return Watch.Faulted() || ReadShort; }

private:
    QByteArray Own; // the bytes when they are not mapped
    const char* Data = nullptr;
    qsizetype Size = 0;
    QFile* Mapped = nullptr; // the file while its bytes are mapped
    TMappedSpanWatch Watch;
    mutable std::atomic<bool> ReadShort{false}; // a piece read gave fewer bytes than asked
};
