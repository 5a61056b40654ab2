#include "CliCommands.h"
#include "CliOutput.h"
#include "CliSample.h"

int CmdFirmware(const QStringList& arguments) {
    QStringList args = arguments;
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--")))
        return UsageError(QStringLiteral("firmware needs exactly one file"), "firmware");
    TObjCtpProgram program(args[0]);
    const bool ok = program.Parse();
    if (json) {
        QJsonObject o = ProgramToJson(program);
        o.insert(QStringLiteral("Parsed"), ok);
        OutJson(o);
    } else if (ok) {
        Out(ProgramToText(program).join(u'\n'));
    }
    if (!ok) {
        if (!json) Err(program.ParseError);
        return 1;
    }
    return 0;
}
