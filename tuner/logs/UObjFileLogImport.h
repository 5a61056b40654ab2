#pragma once

#include "ULogColumns.h"
#include "UObjLogItem.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

// Lets another thread follow a reading and stop it: Bytes grows as the file is read; once
// Cancel is set the reader stops at its next chunk and fails with an empty list.
struct TLogReadWatch {
    std::atomic<qint64> Bytes{0};
    std::atomic<bool> Cancel{false};
};

// Reads a log file back into samples. All work happens in the constructor; the outcome is in
// the flags, the error text, the count of rejected lines, the captions and the sample list.
// The file is decoded as bytes: a BOM selects UTF-8 or UTF-16, else UTF-8 when the bytes are
// valid UTF-8 with non-ASCII characters, else Windows-1251; lines end with CR LF, LF or CR.
// A general log whose header is none of the tuner's own is matched against the caption table
// of other programs' logs (UForeignLogLayout) and read by the layout recognised.
class TObjFileLogImport {
public:
    bool IsParsed = false;
    bool IsNoEmpty = false;
    bool IsLoaded = false;
    bool SessionLog = false;
    // The last line was rejected and has no line end: a write cut off mid-line, most likely.
    bool LastLineCut = false;

    // Format: the setting Format of section Log in force; a general log uses tabs for 1 and
    // commas for every other value. A session log always uses commas.
    TObjFileLogImport(const QString& FileNameImport, bool IsSessionLog, int Format = 2,
                      TLogReadWatch* Watch = nullptr);

    const QString& GetError() const { return Error; }
    uint32_t GetCountErrorImported() const { return CountErrorImorpted; }
    const QStringList& GetCaption() const { return LogCaption; }
    // The column of each caption (-1: no column); for another program's log the column of the
    // field the caption fills. Empty after a failure before the header.
    const TLogCaptionIndex& GetCaptionIndex() const { return CaptionIndex; }
    TObjLogList& GetLogList() { return LogItems; }
    const TObjLogList& GetLogList() const { return LogItems; }
    const QString& GetFileName() const { return FileName; }
    // The name of the other program's layout the log was read by; empty for the tuner's own.
    const QString& GetLayoutName() const { return LayoutName; }

private:
    QString FileName;
    TObjLogList LogItems;
    QStringList LogCaption;
    uint16_t CountCaption = 0;
    QString Error;
    uint32_t CountErrorImorpted = 0;
    TLogCaptionIndex CaptionIndex;
    QString LayoutName;

    void ParseData(const char* p, const char* end, char separator);
};
