#pragma once

#include "UMappedSpans.h"

#include <QByteArray>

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
    // Only the fault, without asking the file: cheap enough for every piece of a reading.
    bool Faulted() const { return Watch.Faulted(); }

private:
    QByteArray Own; // the bytes when they are not mapped
    const char* Data = nullptr;
    qsizetype Size = 0;
    QFile* Mapped = nullptr; // the file while its bytes are mapped
    TMappedSpanWatch Watch;
};
