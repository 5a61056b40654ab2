#include "CliCommands.h"
#include "CliOutput.h"
#include "RegionalFormat.h"

#include <QCoreApplication>

extern const TCliCommand kCliCommands[] = {
    {"decode", "decode [--json] HEX...\n    decodes one live-data block (from its byte 61 on)",
     CmdDecode},
    {"firmware", "firmware [--json] FILE\n    loads and parses a firmware image", CmdFirmware},
    {"learn",
     "learn [--json] [--node-fit] [--firmware FILE] [--config FILE]\n"
     "    learns from live-data blocks on standard input, one hex block per line;\n"
     "    exits 1 when a line was rejected (each is named on standard error)\n"
     "orvalis-cli learn --log FILE [--format 1|2] [--firmware FILE | --session BASE]\n"
     "    [--config FILE] [--cte OUT.cte] [--node-fit] [--trusted-only] [--fill 1|2|3] [--smooth]\n"
     "    [--limit 1..100] [--json]\n"
     "    re-learns from a recorded general log, or another program's log, under the given\n"
     "    settings; --cte writes both tables, prepared as the export window prepares them\n"
     "    (the preparation comes from these flags only, never from the settings file);\n"
     "    --session BASE re-learns into that session's points, and its locked points take\n"
     "    no samples and keep their values in --cte; --node-fit carries each kept sample's\n"
     "    air filling to its node by the firmware's shape, in --cte and in --json's points",
     CmdLearn},
    {"read-log",
     "read-log FILE [--session | --format 1|2] [--json]\n"
     "    reads a log (a session log with --session) and counts its samples and rejected lines;\n"
     "    a general log may also be one that another diagnostic program recorded",
     CmdReadLog},
    {"session-info",
     "session-info BASE [--json]\n"
     "    loads a session (BASE.ini.sess and BASE.log.sess): firmware, grids, learned points,\n"
     "    locked points",
     CmdSessionInfo},
    {"export-cte",
     "export-cte BASE pcn|bcn|both OUT.cte [--node-fit] [--trusted-only] [--fill 1|2|3] "
     "[--smooth]\n"
     "    [--limit 1..100] [--config FILE]\n"
     "    writes the CTP export of a session, prepared as the export window prepares it; the\n"
     "    trust of the points follows MinHit of the given settings (the defaults without one)",
     CmdExportCte},
    {"compare",
     "compare BASE|LEARNED.cte TRUTH.cte [--config FILE] [--json]\n"
     "    compares the learned tables of a session (or both tables of a .cte) with the true\n"
     "    ones (orvalis-ecusim --truth-cte): RMS % and the largest error per set of points,\n"
     "    for a session over its trusted points (MinHit of the given settings), its learned\n"
     "    points and all 256, beside the firmware's",
     CmdCompare},
    {"diag",
     "diag [--device PATH] [--seconds N] [--config FILE] [--firmware FILE] [--log FILE] [--json]\n"
     "     [--wideband PATH [--wideband-protocol innovate|text]]\n"
     "    runs diagnostics against a serial device without a window until Ctrl-C or N seconds;\n"
     "    prints statuses, the status log and every sample, then the learned tables; with\n"
     "    --wideband, a wideband controller on a second port joins its readings to the samples\n"
     "    (the general log keeps them beside it, in FILE.wb)\n"
     "orvalis-cli diag --list-ports [--config FILE] [--json]\n"
     "    lists the serial devices the system reports, USB adapters first, with what the system\n"
     "    knows of each; legacy ports without hardware only when the settings name one",
     CmdDiag},
    {"readme", "readme\n    prints where the README of this program is", CmdReadme},
};
extern const int kCliCommandCount = sizeof(kCliCommands) / sizeof(kCliCommands[0]);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SetRegional(TRegionalFormat::FromSystem());
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        UsageError(QString());
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (int i = 0; i < kCliCommandCount; ++i)
        if (name == QLatin1String(kCliCommands[i].Name)) return kCliCommands[i].Run(args);
    return UsageError(QStringLiteral("unknown command \"%1\"").arg(name));
}
