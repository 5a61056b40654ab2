#include "ULogBytes.h"

#include "UChunkReader.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#endif

bool TLogBytes::Load(QFile& File) {
    const qint64 size = File.isSequential() ? 0 : File.size();
    if (size > 0) {
        if (uchar* map = File.map(0, size)) {
#ifdef Q_OS_UNIX
            // A cold file is read ahead in large requests while the first pieces are parsed.
            posix_madvise(map, static_cast<size_t>(size), POSIX_MADV_WILLNEED);
#endif
            Data = reinterpret_cast<const char*>(map);
            Size = static_cast<qsizetype>(size);
            return true;
        }
    }
    TChunkReader in(&File);
    while (in.More()) {
    }
    if (in.Failed) return false;
    in.Buf.truncate(in.Len);
    Replace(std::move(in.Buf));
    return true;
}

void TLogBytes::Replace(QByteArray Bytes) {
    Own = std::move(Bytes);
    Data = Own.constData();
    Size = Own.size();
}
