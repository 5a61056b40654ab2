#pragma once

#include <QByteArray>

class QFile;

// A log's bytes as one span: the file mapped into memory where the system allows it, so nothing
// is copied; else (a pipe, a device, an empty file) read whole.
class TLogBytes {
public:
    // File: open for reading, and kept open while the bytes are used. False on a read error.
    bool Load(QFile& File);
    // Text decoded elsewhere takes the place of the file's bytes.
    void Replace(QByteArray Bytes);

    const char* Begin() const { return Data; }
    const char* End() const { return Data + Size; }
    qsizetype Length() const { return Size; }

private:
    QByteArray Own; // the bytes when they are not mapped
    const char* Data = nullptr;
    qsizetype Size = 0;
};
