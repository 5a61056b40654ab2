#include "CliCommands.h"
#include "CliOutput.h"
#include "CliSample.h"

int CmdDecode(const QStringList& arguments) {
    QStringList args = arguments;
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    if (args.isEmpty())
        return UsageError(QStringLiteral("decode needs the hex bytes of a block"), "decode");
    for (const QString& a : args)
        if (a.startsWith(QLatin1String("--")))
            return UsageError(QStringLiteral("unknown option %1").arg(a), "decode");
    TBufLogItem block{};
    QString error;
    if (!ParseHexBlock(args.join(u' '), block, &error)) {
        Err(QStringLiteral("orvalis-cli decode: ") + error);
        return 1;
    }
    const TObjLogItem item(block, 0);
    if (json)
        OutJson(SampleToJson(item));
    else
        Out(SampleToText(item).join(u'\n'));
    return 0;
}
