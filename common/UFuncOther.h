#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// Shift-in history: element 0 is the newest entry.
using TArrayBoolean = std::vector<bool>;

// The platform's path separator; folder texts end with it.
QChar PathDelim();

QString IncludeTrailing(const QString& text, QChar suffix);
inline QString IncludeTrailing(const QString& text) {
    return IncludeTrailing(text, PathDelim());
}

// "a;;b;" split at ";" gives a, "", b; an empty text gives no items.
QStringList SplitText(const QString& separator, const QString& text);

void PushHistory(TArrayBoolean& history, unsigned capacity, bool value);

// Regional short date, a blank, regional long time.
QString NowText();
// Seconds since 30 December 1899 00:00 local time.
double NowSeconds();

// Bare names in the folder, in file-system order; extension compared exactly (".sess").
QStringList ListFiles(const QString& folder, const QString& extension, bool skipFolders);
// The name in the list whose file has the earliest modification time; ties keep list order.
QString OldestFile(const QString& folder, const QStringList& names);
// Size in bytes, -1 when the file cannot be opened for reading.
int64_t FileSizeOf(const QString& path);

enum class TRunResult { Ended, NotStarted, TimedOut };

// Starts the program directly (no shell: every argument reaches it as one whole argument) and
// waits, keeping the event loop alive. Its input is empty and its output discarded. With a time
// limit (ms, > 0) a program still running then is killed and TimedOut returned. The error text
// tells why it did not end by itself.
TRunResult RunAndWaitFor(const QString& program, const QStringList& arguments,
                         const QString& workingFolder, int timeLimitMs, QString* error = nullptr);
// Without a limit; false with the system's error text when it cannot be started.
bool RunAndWait(const QString& program, const QStringList& arguments, const QString& workingFolder,
                QString* error = nullptr);

struct TMinMaxMean {
    double Min = 0;
    double Max = 0;
    double Mean = 0;
};
// Over elements 0..last. The maximum starts at 0, so all-negative arrays give a maximum of 0.
TMinMaxMean ArrayMinMaxMean(const std::vector<double>& values, int last);
