#include "CliCommands.h"
#include "CliOutput.h"
#include "RegionalFormat.h"

#include <QCoreApplication>

extern const TCliCommand kCliCommands[] = {
    {"decode", "decode [--json] HEX...\n    decodes one live-data block (from its byte 61 on)",
     CmdDecode},
    {"firmware", "firmware [--json] FILE\n    loads and parses a firmware image", CmdFirmware},
    {"learn",
     "learn [--json] [--firmware FILE] [--config FILE]\n"
     "    learns from live-data blocks on standard input, one hex block per line",
     CmdLearn},
};
extern const int kCliCommandCount = sizeof(kCliCommands) / sizeof(kCliCommands[0]);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SetRegional(TRegionalFormat::FromSystem());
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        UsageError(QString());
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (int i = 0; i < kCliCommandCount; ++i)
        if (name == QLatin1String(kCliCommands[i].Name))
            return kCliCommands[i].Run(args);
    return UsageError(QStringLiteral("unknown command \"%1\"").arg(name));
}
