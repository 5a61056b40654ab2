#include "UObjFileLog.h"

#include "TextCodec.h"
#include "UWidebandSidecar.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cstring>

namespace {
// The file's last byte is not a line end: a line that a crash or a pulled plug cut off.
bool EndsInsideALine(const QString& path, qint64 size) {
    if (size <= 0) return false;
    QFile f(path);
    char last = '\n';
    if (!f.open(QIODevice::ReadOnly) || !f.seek(size - 1) || !f.getChar(&last)) return false;
    return last != '\n' && last != '\r';
}
} // namespace

TObjFileLog::TObjFileLog(const QString& FileName, bool IsSessionLog,
                         const TSettingsLog* LogSettings)
    : FileName(FileName), ExportIsSession(IsSessionLog), Settings(LogSettings) {
    TimerLog.setSingleShot(true);
    TimerLog.setInterval(1000);
    QObject::connect(&TimerLog, &QTimer::timeout, &TimerLog, [this] { Flush(); });

    QFile f(FileName);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        KnownSize = f.size();
        if (KnownSize >= kHeaderThreshold) {
            IsNoEmpty = true;
            CaptionSaved = true;
        }
        f.close();
    }
}

TObjFileLog::~TObjFileLog() {
    Flush();
    TimerLog.stop();
}

void TObjFileLog::UpdateLayout() {
    if (ExportIsSession) {
        if (!LayoutValid) {
            Layout = TLogLayout::Session;
            Columns = SessionLogColumns();
            LayoutValid = true;
            CaptionStr.clear();
        }
        return;
    }
    const int format = Settings ? Settings->Format : 2;
    std::array<bool, kLogColumnCount> exported;
    if (!Settings || Settings->IsDefault)
        exported.fill(true);
    else
        exported = Settings->ExportedValues;
    if (LayoutValid && format == CachedFormat && exported == CachedExported) return;
    CachedFormat = format;
    CachedExported = exported;
    Layout = GeneralLogLayout(format);
    Columns = GeneralLogColumns(exported);
    LayoutValid = true;
    if (!CaptionSaved) CaptionStr.clear();
}

QByteArray TObjFileLog::HeaderBytes() const {
    QByteArray bytes;
    if (!EncodeCp1251(CaptionStr, bytes)) bytes = CaptionStr.toUtf8();
    return bytes;
}

void TObjFileLog::Add(const TObjLogItem& LogItem, bool WaitFlush) {
    IsNoEmpty = true;
    UpdateLayout();
    if (!CaptionSaved && CaptionStr.isEmpty()) CaptionStr = LogHeaderLine(Layout, Columns);
    AppendLogDataLine(Buffer, LogItem, Layout, Columns);
    Buffer.append("\r\n", 2);
    AppendWidebandLine(WbBuffer, LogItem);
    ++QueuedLineCount;
    // Over the bound: write now; only a file that cannot be written loses its oldest lines.
    if (Buffer.size() > MaxQueuedBytes && !Flush()) TrimQueue();
    if (WaitFlush && !TimerLog.isActive()) TimerLog.start();
}

void TObjFileLog::AddList(const TObjLogList& LogList, bool WaitFlush) {
    for (const TObjLogItem& item : LogList.Items)
        Add(item, true);
    if (WaitFlush && !TimerLog.isActive()) TimerLog.start();
}

// Drops the oldest whole lines until a quarter of the limit is free again.
void TObjFileLog::TrimQueue() {
    if (Buffer.size() <= MaxQueuedBytes) return;
    const qsizetype target = Buffer.size() - MaxQueuedBytes * 3 / 4;
    qsizetype cut = 0;
    qsizetype lines = 0;
    while (cut < target) {
        const char* nl = static_cast<const char*>(
            std::memchr(Buffer.constData() + cut, '\n', static_cast<size_t>(Buffer.size() - cut)));
        if (!nl) break;
        cut = nl - Buffer.constData() + 1;
        ++lines;
    }
    Buffer.remove(0, cut);
    BufferStart += cut;
    // Its readings cannot be told apart by line here; they go with the lines (the rest would
    // find no line of theirs).
    WbBufferStart += WbBuffer.size();
    WbBuffer.clear();
    QueuedLineCount -= lines;
    Dropped += lines;
}

bool TObjFileLog::Flush() {
    if (Buffer.isEmpty()) return true;
    // The lines wait for the file that replaces this one; EndRewrite arms the timer again.
    if (RewritesPending > 0) return false;
    TimerLog.stop();
    QFile f(FileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // Keep the lines: a folder that comes back, or a freed disk, gets them later.
        TimerLog.start();
        return false;
    }
    ++Writes;
    const qint64 before = f.size();
    QByteArray header;
    // A line cut off at the end of the file ends where it is, so our first line stays whole.
    // Only a file we have not written last needs the look.
    if ((!EndChecked || before != KnownSize) && EndsInsideALine(FileName, before))
        header.append("\r\n", 2);
    EndChecked = true;
    // The header goes in front of our first lines in a (nearly) empty file, and again only
    // when the file was deleted or cut since: never twice into one file.
    if (before < kHeaderThreshold && (!CaptionSaved || before < KnownSize)) {
        UpdateLayout();
        if (CaptionStr.isEmpty()) CaptionStr = LogHeaderLine(Layout, Columns);
        header += HeaderBytes();
        header.append("\r\n", 2);
    }
    const bool ok = (header.isEmpty() || f.write(header) == header.size()) &&
                    f.write(Buffer) == Buffer.size() && f.flush();
    if (!ok) {
        // A full disk: take back the partial write so the file keeps whole lines only.
        f.resize(before);
        f.close();
        TimerLog.start();
        return false;
    }
    f.close();
    KnownSize = before + header.size() + Buffer.size();
    if (!header.isEmpty()) CaptionSaved = true;
    BufferStart += Buffer.size();
    Buffer.clear();
    QueuedLineCount = 0;
    FlushWideband();
    return true;
}

void TObjFileLog::FlushWideband() {
    if (WbBuffer.isEmpty()) return;
    QFile f(WidebandSidecarPath(FileName));
    // Readings that cannot be written now wait for the next flush, after their lines.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    const qint64 before = f.size();
    if (f.write(WbBuffer) == WbBuffer.size() && f.flush()) {
        WbBufferStart += WbBuffer.size();
        WbBuffer.clear();
    } else {
        f.resize(before);
    }
}

bool WriteLogRewrite(const TLogRewrite& Rewrite, qint64* Size, QString* Error) {
    // Written in pieces of about a megabyte: the whole log never sits in memory twice.
    QSaveFile f(Rewrite.FileName);
    bool ok = f.open(QIODevice::WriteOnly);
    qint64 size = 0;
    QByteArray piece;
    auto put = [&](bool last) {
        if (ok && (last || piece.size() >= (1 << 20))) {
            ok = f.write(piece) == piece.size();
            size += piece.size();
            piece.resize(0);
        }
    };
    // The readings beside follow the new file, gathered on the same pass.
    QByteArray wideband;
    if (ok && Rewrite.Samples.Count > 0) {
        piece = Rewrite.Header;
        piece.reserve((1 << 20) + 4096);
        Rewrite.Samples.ForEach([&](const TObjLogItem& item) {
            AppendLogDataLine(piece, item, Rewrite.Layout, Rewrite.Columns);
            piece.append("\r\n", 2);
            AppendWidebandLine(wideband, item);
            put(false);
        });
    }
    put(true);
    ok = ok && f.commit();
    if (!ok) {
        if (Error) *Error = f.errorString();
        if (f.isOpen()) f.cancelWriting();
        return false;
    }
    if (Size) *Size = size;
    // A log without readings loses its stale file beside.
    const QString side = WidebandSidecarPath(Rewrite.FileName);
    if (wideband.isEmpty()) {
        if (QFile::exists(side)) QFile::remove(side);
        return true;
    }
    QSaveFile s(side);
    if (!s.open(QIODevice::WriteOnly) || s.write(wideband) != wideband.size() || !s.commit()) {
        if (Error) *Error = s.errorString();
        return false;
    }
    return true;
}

TLogRewrite TObjFileLog::BeginRewrite(TSampleSource Samples) {
    TimerLog.stop();
    UpdateLayout();
    TLogRewrite r;
    r.FileName = FileName;
    r.Layout = Layout;
    r.Columns = Columns;
    if (Samples.Count > 0) {
        CaptionStr = LogHeaderLine(Layout, Columns);
        r.Header = HeaderBytes();
        r.Header.append("\r\n", 2);
    }
    r.Samples = std::move(Samples);
    r.QueuedUpTo = BufferStart + Buffer.size();
    r.WbQueuedUpTo = WbBufferStart + WbBuffer.size();
    ++RewritesPending;
    return r;
}

void TObjFileLog::EndRewrite(const TLogRewrite& Rewrite, bool Ok, qint64 Size) {
    --RewritesPending;
    if (Ok) {
        ++Writes;
        // The lines queued before the rewrite began are in the new file; later ones are not.
        const qint64 covered = std::min<qint64>(Rewrite.QueuedUpTo - BufferStart, Buffer.size());
        if (covered > 0) {
            const qsizetype n = static_cast<qsizetype>(covered);
            QueuedLineCount -= Buffer.left(n).count('\n');
            Buffer.remove(0, n);
            BufferStart += covered;
        }
        const qint64 wbCovered =
            std::min<qint64>(Rewrite.WbQueuedUpTo - WbBufferStart, WbBuffer.size());
        if (wbCovered > 0) {
            WbBuffer.remove(0, static_cast<qsizetype>(wbCovered));
            WbBufferStart += wbCovered;
        }
        KnownSize = Size;
        EndChecked = true;
        CaptionSaved = Size > 0;
        IsNoEmpty = !Rewrite.Header.isEmpty() || !Buffer.isEmpty(); // a header: samples written
    }
    if (!Buffer.isEmpty() && RewritesPending == 0) TimerLog.start();
}

bool TObjFileLog::Rewrite(const std::vector<const TObjLogList*>& lists, QString* error) {
    TSampleSource samples;
    for (const TObjLogList* list : lists)
        samples.Count += list->Items.size();
    samples.ForEach = [lists](const std::function<void(const TObjLogItem&)>& Each) {
        for (const TObjLogList* list : lists)
            for (const TObjLogItem& item : list->Items)
                Each(item);
    };
    const TLogRewrite r = BeginRewrite(std::move(samples));
    qint64 size = 0;
    const bool ok = WriteLogRewrite(r, &size, error);
    EndRewrite(r, ok, size);
    return ok;
}
