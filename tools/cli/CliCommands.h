#pragma once

#include <QStringList>

// Each command takes its arguments (the command name removed) and returns the exit code:
// 0 success, 1 a failure the command reports, 2 bad arguments (after printing the usage).
using TCliRun = int (*)(const QStringList& args);

struct TCliCommand {
    const char* Name;
    const char* Usage; // one or more lines, without the program name
    TCliRun Run;
};

int CmdDecode(const QStringList& args);
int CmdFirmware(const QStringList& args);
int CmdLearn(const QStringList& args);
// `learn --log FILE ...`: re-learning from a recorded general log.
int CmdLearnLog(const QStringList& args);
// Logs and sessions.
int CmdReadLog(const QStringList& args);
int CmdSessionInfo(const QStringList& args);
int CmdExportCte(const QStringList& args);
// Learned tables against an engine's true ones.
int CmdCompare(const QStringList& args);
// Headless diagnostics against a serial device.
int CmdDiag(const QStringList& args);
// Where the README of this program is (the installed one for an installed program).
int CmdReadme(const QStringList& args);
