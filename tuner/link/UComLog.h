#pragma once

#include <QString>
#include <cstdint>

// One line of the COM log: the caption, ": ", then every byte as two hex digits and a blank.
QString ComLogLine(const QString& Caption, const uint8_t* Bytes, int Count);

// Appends the line and a line break to the file, plus an empty line after anything but a
// request. A file that cannot be opened is skipped silently: the log is a debugging aid.
void ComLogAppend(const QString& FilePath, const QString& Caption, const uint8_t* Bytes, int Count);
