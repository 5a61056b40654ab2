#include "CliCommands.h"
#include "CliOutput.h"
#include "CliPrepare.h"
#include "CliSession.h"
#include "UCteExport.h"

// export-cte BASE pcn|bcn|both OUT.cte [--node-fit] [--trusted-only] [--fill N] [--smooth] [--limit
// P]
//            [--config FILE]
int CmdExportCte(const QStringList& arguments) {
    QStringList args = arguments;
    TPrepareOptions prepare;
    QString error, config;
    bool hasConfig = false;
    if (!TakePrepareOptions(args, prepare, &error)) return UsageError(error, "export-cte");
    if (!TakeOption(args, QStringLiteral("--config"), config, hasConfig))
        return UsageError(QStringLiteral("--config lacks its value"), "export-cte");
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
    const auto settings = LoadCliSettings(config, hasConfig, "export-cte");
    if (!settings) return 1;
    const auto state = LoadSessionForCli(args[0], "export-cte");
    if (!state) return 1;
    // The trust of the points is judged under the window's MinHit.
    state->GetSettings().Study = settings->Study;
    const TPreparedCte prepared = PrepareCte(state->GetRtList(), prepare,
                                             state->GetSettings().Study.MinHit, state->GetLocks());
    if (!WriteCteFile(args[2], prepared, tables, &error)) {
        Err(QStringLiteral("orvalis-cli export-cte: %1 (%2)").arg(args[2], error));
        return 1;
    }
    Out(QStringLiteral("written: %1").arg(args[2]));
    return 0;
}
