#include "UChunkReader.h"

#include <QFile>

#include <algorithm>
#include <cstring>

bool TChunkReader::More() {
    if (Eof) return false;
    const bool sized = !File->isSequential();
    // One byte beyond what the file holds: a short read then tells the end without another.
    const qint64 left = sized ? std::max<qint64>(File->size() - File->pos(), 0) : kChunk;
    const qsizetype want = static_cast<qsizetype>(std::min<qint64>(left + 1, kChunk));
    if (Buf.size() - Len < want) {
        // Doubling keeps a line longer than a chunk cheap; never beyond the rest of the file.
        qsizetype grown = Buf.size() * 2;
        if (sized) grown = std::min<qsizetype>(grown, Len + static_cast<qsizetype>(left) + 1);
        Buf.resize(std::max(Len + want, grown));
    }
    const qint64 n = File->read(Buf.data() + Len, want);
    if (n <= 0) {
        Failed = n < 0;
        Eof = true;
        return false;
    }
    Len += n;
    if (sized && n < want) Eof = true;
    return true;
}

void TChunkReader::Compact() {
    if (Pos == 0) return;
    std::memmove(Buf.data(), Buf.constData() + Pos, static_cast<size_t>(Len - Pos));
    Len -= Pos;
    Pos = 0;
}

void TChunkReader::Replace(const QByteArray& bytes) {
    Buf = bytes;
    Pos = 0;
    Len = bytes.size();
    Eof = true;
}
