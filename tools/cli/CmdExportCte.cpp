#include "CliCommands.h"
#include "CliOutput.h"
#include "CliSession.h"
#include "UCteExport.h"

// export-cte BASE pcn|bcn|both OUT.cte
int CmdExportCte(const QStringList& args) {
    if (args.size() != 3)
        return UsageError(QStringLiteral("session, table choice and output file expected"),
                          "export-cte");
    TCteTables tables;
    if (args[1] == QLatin1String("pcn"))
        tables = TCteTables::Pcn;
    else if (args[1] == QLatin1String("bcn"))
        tables = TCteTables::Bcn;
    else if (args[1] == QLatin1String("both"))
        tables = TCteTables::Both;
    else
        return UsageError(QStringLiteral("the table is pcn, bcn or both"), "export-cte");
    const auto state = LoadSessionForCli(args[0], "export-cte");
    if (!state) return 1;
    QString error;
    if (!WriteCteFile(args[2], *state->RtList, tables, &error)) {
        Err(QStringLiteral("orvalis-cli export-cte: %1 (%2)").arg(args[2], error));
        return 1;
    }
    Out(QStringLiteral("written: %1").arg(args[2]));
    return 0;
}
