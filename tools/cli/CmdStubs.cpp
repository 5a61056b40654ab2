#include "CliCommands.h"
#include "CliOutput.h"
int CmdDecode(const QStringList&) { return UsageError("not yet", "decode"); }
int CmdFirmware(const QStringList&) { return UsageError("not yet", "firmware"); }
int CmdLearn(const QStringList&) { return UsageError("not yet", "learn"); }
