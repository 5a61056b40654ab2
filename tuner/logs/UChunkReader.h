#pragma once

#include <QByteArray>

class QFile;

// A file read in chunks into one buffer; the unparsed tail moves to the front before the next
// chunk, so a file of any size needs only a little more memory than its longest line. The
// buffer is sized by what the file holds: a small file costs about its own size.
class TChunkReader {
public:
    static constexpr qsizetype kChunk = 1 << 20;

    explicit TChunkReader(QFile* file) : File(file) {}

    QByteArray Buf;
    qsizetype Pos = 0; // first unparsed byte
    qsizetype Len = 0; // bytes held
    bool Eof = false;
    bool Failed = false;
    QFile* File;

    const char* At(qsizetype i) const { return Buf.constData() + i; }
    char Byte(qsizetype i) const { return Buf.constData()[i]; }

    // Appends the next chunk; false at the end of the file or on a read error.
    bool More();
    // Moves the unparsed tail to the front.
    void Compact();
    // The whole rest of the file, already decoded elsewhere.
    void Replace(const QByteArray& bytes);
};
