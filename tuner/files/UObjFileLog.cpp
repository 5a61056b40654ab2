#include "UObjFileLog.h"

#include "TextCodec.h"

#include <QFile>
#include <QSaveFile>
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
    QueuedLineCount -= lines;
    Dropped += lines;
}

bool TObjFileLog::Flush() {
    if (Buffer.isEmpty()) return true;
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
    Buffer.clear();
    QueuedLineCount = 0;
    return true;
}

bool TObjFileLog::Rewrite(const std::vector<const TObjLogList*>& lists, QString* error) {
    TimerLog.stop();
    UpdateLayout();
    qsizetype total = 0;
    for (const TObjLogList* list : lists)
        total += list->ItemCount();

    // Written in pieces of about a megabyte: the whole log never sits in memory twice.
    QSaveFile f(FileName);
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
    if (ok && total > 0) {
        CaptionStr = LogHeaderLine(Layout, Columns);
        piece = HeaderBytes();
        piece.append("\r\n", 2);
        piece.reserve((1 << 20) + 4096);
        for (const TObjLogList* list : lists)
            for (const TObjLogItem& item : list->Items) {
                AppendLogDataLine(piece, item, Layout, Columns);
                piece.append("\r\n", 2);
                put(false);
            }
    }
    put(true);
    ok = ok && f.commit();
    if (!ok) {
        if (error) *error = f.errorString();
        if (f.isOpen()) f.cancelWriting();
        if (!Buffer.isEmpty()) TimerLog.start();
        return false;
    }
    ++Writes;
    Buffer.clear();
    QueuedLineCount = 0;
    KnownSize = size;
    EndChecked = true;
    CaptionSaved = size > 0;
    IsNoEmpty = total > 0;
    return true;
}
