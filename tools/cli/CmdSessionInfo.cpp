#include "CliCommands.h"
#include "CliOutput.h"
#include "CliSample.h"
#include "CliSession.h"

// session-info BASE [--json]
int CmdSessionInfo(const QStringList& arguments) {
    QStringList args = arguments;
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    if (args.size() != 1)
        return UsageError(QStringLiteral("one session base path expected"), "session-info");
    const auto state = LoadSessionForCli(args[0], "session-info");
    if (!state) return 1;
    uint32_t kept = 0;
    for (const TObjRt& rt : state->GetRtList().Items)
        kept += rt.GetHitCount();
    const TObjCtpProgram& program = state->GetActiveCtpProgram();
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("Imported"), state->IsCtpProgramImported());
        o.insert(QStringLiteral("Program"), ProgramToJson(program));
        o.insert(QStringLiteral("Samples"), static_cast<double>(kept));
        o.insert(QStringLiteral("Points"), PointsToJson(state->GetRtList()));
        OutJson(o);
    } else {
        Out(QStringLiteral("firmware: %1")
                .arg(program.ProgName.isEmpty() ? QStringLiteral("[НЕТ] (built-in)")
                                                : program.ProgName));
        Out(ProgramToText(program).join(u'\n'));
        Out(QStringLiteral("samples: %1").arg(kept));
        Out(PointsToText(state->GetRtList()).join(u'\n'));
    }
    return 0;
}
