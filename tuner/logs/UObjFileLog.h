#pragma once

#include "ULogColumns.h"
#include "UObjLogItem.h"
#include "UObjSettings.h"
#include "USampleStore.h"

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

// A whole-file rewrite taken on the writer's thread and written on any thread: the samples
// (a source that stays as it is until written) and the layout in force.
struct TLogRewrite {
    QString FileName;
    QByteArray Header; // the header line with its line end; empty when there are no samples
    TLogLayout Layout = TLogLayout::Session;
    std::vector<int> Columns;
    TSampleSource Samples;
    qint64 QueuedUpTo = 0;   // the writer's queue up to here is in the samples
    qint64 WbQueuedUpTo = 0; // the same for the queued wideband readings
};

// Writes the rewrite beside the file and renames it over when complete; a failure leaves the
// old file as it was. Size: the new file's size.
bool WriteLogRewrite(const TLogRewrite& Rewrite, qint64* Size, QString* Error);

// Appends samples to one log file. Lines are queued in memory and written in one go by a
// one-shot timer about a second after the first of them arrived; the file is opened and closed
// for each write and never held open in between, so other programs can read it meanwhile.
// Lives on the thread that created it (its timer ticks there).
class TObjFileLog {
public:
    // A file this small counts as empty: it gets the header line in front of its first lines.
    static constexpr qint64 kHeaderThreshold = 128;

    bool IsNoEmpty = false;
    QString FileName;
    QString CaptionStr;
    // Queued bytes kept while the file cannot be written; beyond this the oldest lines go, so
    // a dead disk cannot eat the memory.
    qsizetype MaxQueuedBytes = 64 * 1024 * 1024;

    // Creates the file empty when it does not exist. A general log (IsSessionLog false) reads
    // Format and ExportedValues from LogSettings each time a sample is added; the settings must
    // outlive the writer. A session log needs none.
    TObjFileLog(const QString& FileName, bool IsSessionLog,
                const TSettingsLog* LogSettings = nullptr);
    ~TObjFileLog();
    TObjFileLog(const TObjFileLog&) = delete;
    TObjFileLog& operator=(const TObjFileLog&) = delete;

    void Add(const TObjLogItem& LogItem, bool WaitFlush);
    void AddList(const TObjLogList& LogList, bool WaitFlush);
    // Writes the queued lines now. False when the file could not be written; the lines then
    // stay queued for the next flush.
    bool Flush();

    // Replaces the whole file with a header and the lines of the lists, written beside the old
    // file and renamed over it when complete; a failure leaves the old file as it was. Queued
    // lines are dropped: the lists are the full content.
    bool Rewrite(const std::vector<const TObjLogList*>& lists, QString* error = nullptr);
    // The same in three steps, so that the writing can run on another thread: Begin takes the
    // rewrite of these samples (in this order), WriteLogRewrite writes it, End books the outcome.
    // In between no queued line is written: it would land in the file about to be replaced.
    TLogRewrite BeginRewrite(TSampleSource Samples);
    void EndRewrite(const TLogRewrite& Rewrite, bool Ok, qint64 Size);
    bool RewritePending() const { return RewritesPending > 0; }

    bool IsSessionLog() const { return ExportIsSession; }
    bool FlushPending() const { return TimerLog.isActive(); }
    qsizetype QueuedLines() const { return QueuedLineCount; }
    // How often the file was opened for a write, and how many queued lines a full queue lost.
    qint64 WriteCount() const { return Writes; }
    qint64 DroppedLines() const { return Dropped; }

private:
    bool ExportIsSession = false;
    bool CaptionSaved = false;
    // The file's size after our last write: a smaller file was deleted or cut meanwhile.
    qint64 KnownSize = 0;
    // Whether the end of the file has been looked at for a line cut off by a crash.
    bool EndChecked = false;
    QByteArray Buffer;   // queued lines, each ended by CR LF, oldest first
    QByteArray WbBuffer; // the queued lines' wideband readings, for the file beside
    qint64 WbBufferStart = 0;
    qint64 BufferStart = 0; // bytes ever queued before the first one in Buffer
    int RewritesPending = 0;
    qsizetype QueuedLineCount = 0;
    QTimer TimerLog;
    const TSettingsLog* Settings = nullptr;
    qint64 Writes = 0;
    qint64 Dropped = 0;

    // The layout and columns in force, rebuilt only when the settings change.
    TLogLayout Layout = TLogLayout::Session;
    std::vector<int> Columns;
    int CachedFormat = 0;
    std::array<bool, kLogColumnCount> CachedExported{};
    bool LayoutValid = false;

    void UpdateLayout();
    QByteArray HeaderBytes() const;
    void TrimQueue();
    void FlushWideband();
};
