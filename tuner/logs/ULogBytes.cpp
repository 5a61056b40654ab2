#include "ULogBytes.h"

#include "UChunkReader.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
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

std::pair<const char*, const char*> TLogBytes::Piece(const char* Begin, const char* End,
                                                     QByteArray& Buffer) const {
#ifdef Q_OS_UNIX
    if (!Mapped || Begin >= End) return {Begin, End};
    const qsizetype want = End - Begin;
    if (Buffer.size() < want) Buffer.resize(want);
    const int fd = Mapped->handle();
    const off_t at = Begin - Data;
    qsizetype got = 0;
    while (got < want) {
        const ssize_t n = pread(fd, Buffer.data() + got, static_cast<size_t>(want - got), at + got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    if (got < want) ReadShort = true;
    return {Buffer.constData(), Buffer.constData() + got};
#else
    Q_UNUSED(Buffer);
    return {Begin, End};
#endif
}

bool TLogBytes::Shrunk() const {
    if (Faulted()) return true;
    if (!Mapped) return false;
#ifdef Q_OS_UNIX
    // A cut inside the last page brings no fault: that page's rest reads as zeros.
    struct stat now {};
    if (fstat(Mapped->handle(), &now) == 0) return now.st_size < Size;
#endif
    return Mapped->size() < Size;
}
