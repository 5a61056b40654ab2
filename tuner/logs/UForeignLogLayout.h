#pragma once

#include "ULogColumns.h"

#include <QString>
#include <QStringList>
#include <vector>

// The caption table of logs that other diagnostic programs record: per layout, which caption
// fills which sample field and how its text reads. The table is data, shipped beside the
// programs, so captions of another program can be added without a rebuild.

// How a field's text reads: a decimal number, a whole number in the field's range, да/нет or
// 1/0, or seconds as a decimal number stored in hundredths.
enum class TForeignKind { Real, Integer, Flag, Seconds };

struct TForeignColumn {
    QString Caption;
    QString FieldName;
    TLogField Field;
    TForeignKind Kind = TForeignKind::Real;
    bool Inverted = false; // flags only: да means the field is false
};

struct TForeignLayout {
    QString Name;
    std::vector<TForeignColumn> Columns;
};

struct TForeignLayoutTable {
    std::vector<TForeignLayout> Layouts;
};

// The name of the table file, shipped and in the program folder.
inline constexpr const char* kForeignLayoutFile = "foreign_logs.txt";

// The fields every layout must fill: the measured values a session log holds.
const std::vector<QString>& ForeignRequiredFields();

// Adds the layouts of one table text to `table`. `source` names the text in errors. On an
// error the table is left as it was and `error` tells the file, the line and what is wrong.
bool ParseForeignLayouts(const QString& text, const QString& source, TForeignLayoutTable& table,
                         QString* error = nullptr);

// The table files in the order they are read: the shipped one (beside the executable, else
// <prefix>/share/orvalis/ of an installed program), then the one in the program folder when
// that is another file. Only files that exist are listed.
QStringList ForeignLayoutFiles();

// Loads every table file. False with `error` when none exists or one does not parse.
bool LoadForeignLayouts(TForeignLayoutTable& table, QString* error = nullptr);
