#include "CliCommands.h"
#include "CliOutput.h"
#include "CliSample.h"
#include "CliSession.h"
#include "UGridGeometry.h"

#include <QJsonArray>

// session-info BASE [--json]
int CmdSessionInfo(const QStringList& arguments) {
    QStringList args = arguments;
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    if (args.size() != 1)
        return UsageError(QStringLiteral("one session base path expected"), "session-info");
    QString lockError;
    const auto state = LoadSessionForCli(args[0], "session-info", nullptr, &lockError);
    if (!state) return 1;
    if (!lockError.isEmpty()) Err(QStringLiteral("orvalis-cli session-info: ") + lockError);
    QJsonArray locks;
    QStringList lockTexts;
    for (int n = 0; n < kRtCount; ++n)
        if (state->IsLocked(n)) {
            locks.append(n);
            lockTexts << QString::number(n);
        }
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
        o.insert(QStringLiteral("Locks"), locks);
        if (!lockError.isEmpty()) o.insert(QStringLiteral("LockError"), lockError);
        OutJson(o);
    } else {
        Out(QStringLiteral("firmware: %1")
                .arg(program.ProgName.isEmpty() ? QStringLiteral("[НЕТ] (built-in)")
                                                : program.ProgName));
        Out(ProgramToText(program).join(u'\n'));
        Out(QStringLiteral("samples: %1").arg(kept));
        Out(QStringLiteral("locked: %1")
                .arg(lockTexts.isEmpty() ? QStringLiteral("-") : lockTexts.join(u',')));
        Out(PointsToText(state->GetRtList()).join(u'\n'));
    }
    return 0;
}
