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

namespace {
// The command line of learn --log, read and checked.
struct TLearnArgs {
    bool Json = false;
    TPrepareOptions Prepare;
    QString Log, FormatText, Firmware, Config, Cte, Session;
    bool HasLog = false, HasFormat = false, HasFirmware = false, HasConfig = false, HasCte = false,
         HasSession = false;
};

// -1 when the arguments hold together, else the exit code of the usage error told.
int ReadLearnArgs(const QStringList& arguments, TLearnArgs& a) {
    QStringList args = arguments;
    a.Json = TakeFlag(args, QStringLiteral("--json"));
    QString prepareError;
    if (!TakePrepareOptions(args, a.Prepare, &prepareError))
        return UsageError(prepareError, "learn");
    if (!TakeOption(args, QStringLiteral("--log"), a.Log, a.HasLog) ||
        !TakeOption(args, QStringLiteral("--format"), a.FormatText, a.HasFormat) ||
        !TakeOption(args, QStringLiteral("--firmware"), a.Firmware, a.HasFirmware) ||
        !TakeOption(args, QStringLiteral("--config"), a.Config, a.HasConfig) ||
        !TakeOption(args, QStringLiteral("--cte"), a.Cte, a.HasCte) ||
        !TakeOption(args, QStringLiteral("--session"), a.Session, a.HasSession))
        return UsageError(QStringLiteral("an option lacks its value"), "learn");
    if (!args.isEmpty())
        return UsageError(QStringLiteral("unexpected argument %1").arg(args.first()), "learn");
    TPrepareOptions steps = a.Prepare; // node fit also changes the JSON's points
    steps.NodeFit = false;
    if (steps.AnyOn() && !a.HasCte)
        return UsageError(QStringLiteral("--trusted-only, --fill, --smooth and --limit need --cte"),
                          "learn");
    if (a.HasSession && a.HasFirmware)
        return UsageError(QStringLiteral("--session brings its own firmware: no --firmware"),
                          "learn");
    if (a.HasFormat && a.FormatText != QLatin1String("1") && a.FormatText != QLatin1String("2"))
        return UsageError(QStringLiteral("--format takes 1 or 2"), "learn");
    return -1;
}

// The tuner state to learn into: the session's, or the firmware's (the built-in one without
// --firmware); null once the reason is told.
std::unique_ptr<TTunerState> LearnState(const TLearnArgs& a) {
    auto settingsOwned = LoadCliSettings(a.Config, a.HasConfig, "learn");
    if (!settingsOwned) return nullptr;
    auto program = std::make_unique<TObjCtpProgram>();
    if (a.HasFirmware) {
        program = std::make_unique<TObjCtpProgram>(a.Firmware);
        if (!program->Parse()) {
            Err(QStringLiteral("orvalis-cli learn: %1 (%2)").arg(a.Firmware, program->ParseError));
            return nullptr;
        }
    }
    if (!a.HasSession)
        return MakeCliTunerState(std::move(settingsOwned),
                                 a.HasFirmware ? std::move(program) : nullptr);
    // The session's points and locks: a locked point must not learn, so locks that cannot
    // be read stop the run.
    QString lockError;
    auto state = LoadSessionForCli(a.Session, "learn", std::move(settingsOwned), &lockError);
    if (!state) return nullptr;
    if (!lockError.isEmpty()) {
        Err(QStringLiteral("orvalis-cli learn: %1 (%2)").arg(a.Session, lockError));
        return nullptr;
    }
    return state;
}

void PrintLearned(const TLearnArgs& a, const TRelearnResult& result, const QStringList& notes,
                  const TTunerState& state) {
    const TObjRtList& points = state.GetRtList();
    const auto samples = static_cast<qulonglong>(result.Read);
    const auto kept = static_cast<qulonglong>(result.Kept);
    if (a.Json) {
        QJsonObject o;
        o.insert(QStringLiteral("Layout"), result.LayoutName);
        o.insert(QStringLiteral("Samples"), static_cast<double>(samples));
        o.insert(QStringLiteral("Rejected"), static_cast<double>(result.BadLines));
        o.insert(QStringLiteral("Kept"), static_cast<double>(kept));
        o.insert(QStringLiteral("Notes"), QJsonArray::fromStringList(notes));
        const int32_t minHit = state.GetSettings().Study.MinHit;
        o.insert(QStringLiteral("Points"),
                 PointsToJson(a.Prepare.NodeFit ? NodeFitted(points, state.GetLocks()) : points,
                              minHit));
        OutJson(o);
        return;
    }
    if (!result.LayoutName.isEmpty()) Out(QStringLiteral("layout: %1").arg(result.LayoutName));
    for (const QString& note : notes)
        Out(note);
    Out(QStringLiteral("samples: %1").arg(samples));
    Out(QStringLiteral("rejected: %1").arg(static_cast<qulonglong>(result.BadLines)));
    Out(QStringLiteral("kept: %1").arg(kept));
    if (a.HasCte)
        Out(QStringLiteral("written: %1").arg(a.Cte));
    else
        Out(PointsToText(points).join(u'\n'));
}
} // namespace

// learn --log FILE [--format 1|2] [--firmware FILE | --session BASE] [--config FILE] [--cte
// OUT.cte]
//       [--node-fit] [--trusted-only] [--fill N] [--smooth] [--limit P] [--json]
int CmdLearnLog(const QStringList& arguments) {
    TLearnArgs a;
    if (const int code = ReadLearnArgs(arguments, a); code >= 0) return code;
    // Without --format the setting's layout is tried first, then the other, as in the window.
    const int format = a.HasFormat ? a.FormatText.toInt() : 0;
    const std::unique_ptr<TTunerState> state = LearnState(a);
    if (!state) return 1;
    // The window's re-learning, run to the end: the same reading, judging and counting.
    TRelearn relearn(*state, a.Log, format);
    const TRelearnResult& result = relearn.Run();
    if (!result.Finished) {
        Err(QStringLiteral("orvalis-cli learn: %1 (%2)").arg(a.Log, result.Error));
        return 1;
    }
    relearn.Commit();
    QStringList notes;
    for (const TUnjudgedCondition& u : result.Unjudged)
        notes << QStringLiteral("condition \"%1\" counts as met: the log has no column \"%2\"")
                     .arg(StudyConditions()[static_cast<size_t>(u.Condition)].Caption,
                          LogColumnCaption(u.Column));

    if (a.HasCte) {
        QString error;
        const TPreparedCte prepared = PrepareCte(
            state->GetRtList(), a.Prepare, state->GetSettings().Study.MinHit, state->GetLocks());
        if (!WriteCteFile(a.Cte, prepared, TCteTables::Both, &error)) {
            Err(QStringLiteral("orvalis-cli learn: %1 (%2)").arg(a.Cte, error));
            return 1;
        }
    }
    PrintLearned(a, result, notes, *state);
    return 0;
}
