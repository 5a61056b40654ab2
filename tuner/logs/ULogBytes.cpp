#include "ULogBytes.h"

#include "UChunkReader.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#include <sys/stat.h>
#endif

bool TLogBytes::Load(QFile& File) {
    const qint64 size = File.isSequential() ? 0 : File.size();
    if (size > 0) {
        if (uchar* map = File.map(0, size)) {
            if (Watch.Watch(map, static_cast<size_t>(size))) {
#ifdef Q_OS_UNIX
                // A cold file is read ahead in large requests while the first pieces are parsed.
                posix_madvise(map, static_cast<size_t>(size), POSIX_MADV_WILLNEED);
#endif
                Data = reinterpret_cast<const char*>(map);
                Size = static_cast<qsizetype>(size);
                Mapped = &File;
                return true;
            }
            // Unwatched, a cut file could end the process: read it instead.
            File.unmap(map);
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
    Mapped = nullptr;
}

bool TLogBytes::Shrunk() const {
    if (!Mapped) return false;
    if (Watch.Faulted()) return true;
#ifdef Q_OS_UNIX
    // A cut inside the last page brings no fault: that page's rest reads as zeros.
    struct stat now {};
    if (fstat(Mapped->handle(), &now) == 0) return now.st_size < Size;
#endif
    return Mapped->size() < Size;
}
