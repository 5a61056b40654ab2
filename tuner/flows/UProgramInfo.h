#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The program's identity: the main window's caption and the about window's title.
inline constexpr const char* ProgramName = "Orvalis";
inline constexpr const char* ProgramVersion = "2.0 beta";
inline constexpr const char* ProgramDate = "14.05.2013";

// "Orvalis 2.0 beta (14.05.2013)".
QString ProgramTitle();
// The line the about window may add below the title: the Qt version the program runs on.
QString AboutQtLine();

// What the about window shows below its title: what the program is for, then rows of a
// caption and a text (a local file or folder where Path is set), then the keys to know.
struct TAboutRow {
    QString Caption;
    QString Text;
    QString Path; // opened when the text is clicked; empty for plain text
};
struct TAboutInfo {
    QString Purpose;
    std::vector<TAboutRow> Rows;
    QString Companions; // the other programs that come with the tuner
    QString Keys;
};
// Readme is the program's README (empty when none was found); ProgramFolder and ConfigFile where
// the tuner keeps its files.
TAboutInfo AboutInfo(const QString& Readme, const QString& ProgramFolder,
                     const QString& ConfigFile);

// The diagnostic status window's list, copied from the controller's status log at every
// showing, scrolls sideways by the widest line: the extent is that width + 2 pixels. Measure
// gives a line's width in the list's font.
int StatusLogExtent(const QStringList& Lines, const std::function<int(const QString&)>& Measure);
