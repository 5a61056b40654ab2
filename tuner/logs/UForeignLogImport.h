#pragma once

#include "UForeignLogLayout.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// Logs of other diagnostic programs: a header that is none of the tuner's own is matched
// against the caption table, and its lines are read into samples by the recognised layout.

// What the field at one position of the header fills; Used is false for ignored captions.
struct TForeignSlot {
    bool Used = false;
    TLogField Field;
    TForeignKind Kind = TForeignKind::Real;
    bool Inverted = false;
};

struct TForeignLogFormat {
    QString LayoutName;
    char Separator = ';';
    char Decimal = '.';
    QStringList Captions;            // in file order, blanks and enclosing quotes removed
    std::vector<TForeignSlot> Slots; // one per caption
    // The tuner's column of each caption's field, -1 for none: what a log of the tuner's own
    // with these fields would have, so its users can tell which inputs the log lacks.
    TLogCaptionIndex CaptionIndex;
};

struct TForeignHeaderMatch {
    // The header is taken as another program's: Error, or else Format, applies. False when
    // the header rather looks like one of the tuner's own and its own error stands.
    bool Foreign = false;
    QString Error;
    TForeignLogFormat Format;
};

// Matches a header that failed the tuner's own checks. `firstLines` are the bytes that follow
// the header, as many as are at hand; unless they are the whole rest of the file, a last line
// without its line end is not looked at. They settle a tie between separators and give the
// decimal point. The first form loads the table from its files.
TForeignHeaderMatch MatchForeignHeader(const QString& header, const char* firstLines,
                                       const char* end, bool wholeFile);
TForeignHeaderMatch MatchForeignHeader(const QString& header, const char* firstLines,
                                       const char* end, bool wholeFile,
                                       const TForeignLayoutTable& table);

// Reads the whole lines in [p, end) into samples. A line with fewer fields than the header,
// or with a field of a mapped caption that does not read, is rejected and counted; fields
// beyond the header's count are ignored.
void ReadForeignLines(const TForeignLogFormat& format, const char* p, const char* end,
                      TObjLogList& items, uint32_t& rejected);
