#include "CliCommands.h"
#include "CliOutput.h"
#include "CliPrepare.h"
#include "CliSample.h"
#include "CliSession.h"
#include "UCteExport.h"
#include "UObjSettings.h"
#include "UObjStudy.h"
#include "URelearn.h"
#include "URtNodeFit.h"

#include <QJsonArray>
#include <memory>

// learn --log FILE [--format 1|2] [--firmware FILE | --session BASE] [--config FILE] [--cte
// OUT.cte]
//       [--node-fit] [--trusted-only] [--fill N] [--smooth] [--limit P] [--json]
int CmdLearnLog(const QStringList& arguments) {
    QStringList args = arguments;
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    TPrepareOptions prepare;
    QString prepareError;
    if (!TakePrepareOptions(args, prepare, &prepareError)) return UsageError(prepareError, "learn");
    QString log, formatText, firmware, config, cte, session;
    bool hasLog = false, hasFormat = false, hasFirmware = false, hasConfig = false, hasCte = false,
         hasSession = false;
    if (!TakeOption(args, QStringLiteral("--log"), log, hasLog) ||
        !TakeOption(args, QStringLiteral("--format"), formatText, hasFormat) ||
        !TakeOption(args, QStringLiteral("--firmware"), firmware, hasFirmware) ||
        !TakeOption(args, QStringLiteral("--config"), config, hasConfig) ||
        !TakeOption(args, QStringLiteral("--cte"), cte, hasCte) ||
        !TakeOption(args, QStringLiteral("--session"), session, hasSession))
        return UsageError(QStringLiteral("an option lacks its value"), "learn");
    if (!args.isEmpty())
        return UsageError(QStringLiteral("unexpected argument %1").arg(args.first()), "learn");
    TPrepareOptions steps = prepare; // node fit also changes the JSON's points
    steps.NodeFit = false;
    if (steps.AnyOn() && !hasCte)
        return UsageError(QStringLiteral("--trusted-only, --fill, --smooth and --limit need --cte"),
                          "learn");
    if (hasSession && hasFirmware)
        return UsageError(QStringLiteral("--session brings its own firmware: no --firmware"),
                          "learn");
    if (hasFormat && formatText != QLatin1String("1") && formatText != QLatin1String("2"))
        return UsageError(QStringLiteral("--format takes 1 or 2"), "learn");

    auto settingsOwned = LoadCliSettings(config, hasConfig, "learn");
    if (!settingsOwned) return 1;
    auto program = std::make_unique<TObjCtpProgram>();
    if (hasFirmware) {
        program = std::make_unique<TObjCtpProgram>(firmware);
        if (!program->Parse()) {
            Err(QStringLiteral("orvalis-cli learn: %1 (%2)").arg(firmware, program->ParseError));
            return 1;
        }
    }
    // Without --format the setting's layout is tried first, then the other, as in the window.
    const int format = hasFormat ? formatText.toInt() : 0;

    std::unique_ptr<TTunerState> state;
    if (hasSession) {
        // The session's points and locks: a locked point must not learn, so locks that cannot
        // be read stop the run.
        QString lockError;
        state = LoadSessionForCli(session, "learn", std::move(settingsOwned), &lockError);
        if (!state) return 1;
        if (!lockError.isEmpty()) {
            Err(QStringLiteral("orvalis-cli learn: %1 (%2)").arg(session, lockError));
            return 1;
        }
    } else {
        state =
            MakeCliTunerState(std::move(settingsOwned), hasFirmware ? std::move(program) : nullptr);
    }
    const TObjRtList& points = state->GetRtList();
    // The window's re-learning, run to the end: the same reading, judging and counting.
    TRelearn relearn(*state, log, format);
    const TRelearnResult& result = relearn.Run();
    if (!result.Finished) {
        Err(QStringLiteral("orvalis-cli learn: %1 (%2)").arg(log, result.Error));
        return 1;
    }
    relearn.Commit();
    QStringList notes;
    for (const TUnjudgedCondition& u : result.Unjudged)
        notes << QStringLiteral("condition \"%1\" counts as met: the log has no column \"%2\"")
                     .arg(StudyConditions()[static_cast<size_t>(u.Condition)].Caption,
                          LogColumnCaption(u.Column));

    if (hasCte) {
        QString error;
        const TPreparedCte prepared =
            PrepareCte(points, prepare, state->GetSettings().Study.MinHit, state->GetLocks());
        if (!WriteCteFile(cte, prepared, TCteTables::Both, &error)) {
            Err(QStringLiteral("orvalis-cli learn: %1 (%2)").arg(cte, error));
            return 1;
        }
    }
    const auto samples = static_cast<qulonglong>(result.Read);
    const auto kept = static_cast<qulonglong>(result.Kept);
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("Layout"), result.LayoutName);
        o.insert(QStringLiteral("Samples"), static_cast<double>(samples));
        o.insert(QStringLiteral("Rejected"), static_cast<double>(result.BadLines));
        o.insert(QStringLiteral("Kept"), static_cast<double>(kept));
        o.insert(QStringLiteral("Notes"), QJsonArray::fromStringList(notes));
        const int32_t minHit = state->GetSettings().Study.MinHit;
        o.insert(
            QStringLiteral("Points"),
            PointsToJson(prepare.NodeFit ? NodeFitted(points, state->GetLocks()) : points, minHit));
        OutJson(o);
    } else {
        if (!result.LayoutName.isEmpty()) Out(QStringLiteral("layout: %1").arg(result.LayoutName));
        for (const QString& note : notes)
            Out(note);
        Out(QStringLiteral("samples: %1").arg(samples));
        Out(QStringLiteral("rejected: %1").arg(static_cast<qulonglong>(result.BadLines)));
        Out(QStringLiteral("kept: %1").arg(kept));
        if (hasCte)
            Out(QStringLiteral("written: %1").arg(cte));
        else
            Out(PointsToText(points).join(u'\n'));
    }
    return 0;
}
