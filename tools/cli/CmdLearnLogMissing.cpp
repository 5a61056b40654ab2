#include "CliCommands.h"
#include "CliOutput.h"

// Stands in while the log reader is not part of the build.
int CmdLearnLog(const QStringList&) {
    Err(QStringLiteral("orvalis-cli learn: --log is not available in this build"));
    return 1;
}
