#pragma once

#include "ULogColumns.h"
#include "ULogFieldRead.h"
#include "UObjLogItem.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

class TLogBytes;
struct TForeignLogFormat;

// Lets another thread follow a reading and stop it: Bytes, the data read and handed on, grows
// as the file is read; once Cancel is set the reader stops at its next piece and fails with an
// empty list.
struct TLogReadWatch {
    std::atomic<qint64> Bytes{0};
    std::atomic<bool> Cancel{false};
};

// Takes a log's samples as they are read, in file order, in place of the reader's list: a long
// log is then never held whole.
class ILogSampleSink {
public:
    virtual ~ILogSampleSink() = default;
    // Before the first samples, once the columns are known.
    virtual void Begin(const TLogCaptionIndex& Columns) = 0;
    // The next samples; the sink may take them out of the list. Called on the reader's thread.
    virtual void Take(TObjLogList& Samples) = 0;
    // False: only the count of samples matters (GetSampleCount). Every line is still read and
    // judged, but no sample is listed and Take is never called.
    virtual bool KeepsSamples() const { return true; }
};

// Reads a log file back into samples. All work happens in the constructor; the outcome is in
// the flags, the error text, the count of rejected lines, the captions and the sample list.
// The file is decoded as bytes: a BOM selects UTF-8 or UTF-16, else UTF-8 when the bytes are
// valid UTF-8 with non-ASCII characters, else Windows-1251; lines end with CR LF, LF or CR.
// A general log whose header is none of the tuner's own is matched against the caption table
// of other programs' logs (UForeignLogLayout) and read by the layout recognised. The file is
// mapped, not read whole, and a large one is parsed in pieces on several threads and joined in
// order (a piece handed to a sink, or only counted, is first copied into a buffer the reading
// uses again, which costs less than faulting its pages in): the samples, the count of rejected
// lines and the flags are those of a reading from the first line to the last. A file that another
// program cuts shorter while it is read fails whole ("Файл стал короче, пока его читали") and ends
// nothing but the reading.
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
    // Sink: takes the samples instead of the list, which then stays empty.
    TObjFileLogImport(const QString& FileNameImport, bool IsSessionLog, int Format = 2,
                      TLogReadWatch* Watch = nullptr, ILogSampleSink* Sink = nullptr);

    const QString& GetError() const { return Error; }
    uint32_t GetCountErrorImported() const { return CountErrorImorpted; }
    const QStringList& GetCaption() const { return LogCaption; }
    // The column of each caption (-1: no column); for another program's log the column of the
    // field the caption fills. Empty after a failure before the header.
    const TLogCaptionIndex& GetCaptionIndex() const { return CaptionIndex; }
    TObjLogList& GetLogList() { return LogItems; }
    const TObjLogList& GetLogList() const { return LogItems; }
    // The samples read, whether listed or handed on.
    uint64_t GetSampleCount() const { return Accepted; }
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
    std::vector<TLogFieldSlot> Slots; // what each header position fills
    QString LayoutName;
    uint64_t Accepted = 0;             // samples read, whether listed or handed to a sink
    const TLogBytes* Source = nullptr; // the bytes while they are read
    bool Changed = false;              // the file changed between two looks at it

    // The steps of the reading, in order; each tells its failure in the flags and the error.
    struct THeaderLine;
    struct TPiece;
    void Read(TLogBytes& in, bool IsSessionLog, int Format, TLogReadWatch* Watch,
              ILogSampleSink* Sink);
    static THeaderLine ReadHeaderLine(TLogBytes& in);
    // The captions from the header; HeaderRejected: a header, but none of the tuner's own.
    bool TakeHeader(const THeaderLine& Header, bool Tab, bool& HeaderRejected);
    // Another program's layout that the header and the first data tell; Failed follows it.
    std::optional<TForeignLogFormat> MatchForeign(const TLogBytes& in, const THeaderLine& Header,
                                                  bool& Failed);
    void ReadData(const char* begin, const char* end, char Separator,
                  const TForeignLogFormat* Foreign, TLogReadWatch* Watch, ILogSampleSink* Sink);
    void ReadPieces(const std::vector<const char*>& bounds, char Separator,
                    const TForeignLogFormat* Foreign, TLogReadWatch* Watch, ILogSampleSink* Sink);
    // One piece's lines, listed, counted or another program's.
    void ParsePiece(const char* begin, const char* end, char Separator,
                    const TForeignLogFormat* Foreign, bool Keep, TPiece& Out) const;
    void ReadInPlace(const std::vector<const char*>& bounds, char Separator, TLogReadWatch* Watch);
    // Tells the watch how far the reading got; false once it is to stop.
    bool Progress(TLogReadWatch* Watch, const std::vector<const char*>& bounds, size_t piece) const;
    void TellOutcome(const TLogReadWatch* Watch);
    // Another program cut (or rewrote) the file while it was read: nothing read is kept.
    void TellShrunk();
    // The tuner's own lines in [p, end); Lines takes each line's sample.
    template <typename TLines>
    void ParseData(const char* p, const char* end, char separator, TLines& Lines,
                   TPiece& Out) const;
};
