#include "CliCommands.h"
#include "CliOutput.h"
#include "CliSample.h"
#include "CliSession.h"
#include "UObjSettings.h"
#include "UObjStudy.h"
#include "URtNodeFit.h"

#include <QTextStream>

#include <cstdio>
#include <memory>

int CmdLearn(const QStringList& arguments) {
    if (arguments.contains(QStringLiteral("--log"))) return CmdLearnLog(arguments);

    QStringList args = arguments;
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    const bool nodeFit = TakeFlag(args, QStringLiteral("--node-fit"));
    QString firmware, config;
    bool hasFirmware = false, hasConfig = false;
    if (!TakeOption(args, QStringLiteral("--firmware"), firmware, hasFirmware) ||
        !TakeOption(args, QStringLiteral("--config"), config, hasConfig))
        return UsageError(QStringLiteral("an option lacks its value"), "learn");
    if (!args.isEmpty())
        return UsageError(QStringLiteral("unexpected argument %1").arg(args.first()), "learn");

    std::unique_ptr<TObjCtpProgram> program = std::make_unique<TObjCtpProgram>();
    if (hasFirmware) {
        program = std::make_unique<TObjCtpProgram>(firmware);
        if (!program->Parse()) {
            Err(QStringLiteral("orvalis-cli learn: %1 (%2)").arg(firmware, program->ParseError));
            return 1;
        }
    }
    auto settings = LoadCliSettings(config, hasConfig, "learn");
    if (!settings) return 1;
    const std::unique_ptr<TTunerState> state =
        MakeCliTunerState(std::move(settings), hasFirmware ? std::move(program) : nullptr);
    const TObjRtList& points = state->GetRtList();
    TObjStudy study;
    study.Reset();
    QJsonArray samples;
    int lineNo = 0, rejected = 0;
    QTextStream in(stdin);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNo;
        if (line.trimmed().isEmpty()) continue;
        TBufLogItem block{};
        QString error;
        if (!ParseHexBlock(line, block, &error)) {
            Err(QStringLiteral("line %1: %2").arg(lineNo).arg(error));
            ++rejected;
            continue;
        }
        // Time stamps in hundredths of a second, one sample per tenth as a live run gives.
        TObjLogItem item(block, (lineNo - 1) * 10);
        state->ProcessLogItem(item, study);
        if (json) {
            QJsonObject o;
            o.insert(QStringLiteral("Line"), lineNo);
            const QJsonObject all = SampleToJson(item);
            for (const char* key :
                 {"AdditRtNum", "AdditRtRpm", "AdditRtDros", "StudyEngine", "StudyRpmDrosStan",
                  "StudyRpmDrosRadius", "StudyO2Stan", "StudyO2Start", "StudyAlf", "StudyTWAT",
                  "StudyAdsorber", "StudyFuel", "AdditIsSave"})
                o.insert(QLatin1String(key), all.value(QLatin1String(key)));
            samples.append(o);
        } else {
            Out(QStringLiteral("line %1: point %2 %3")
                    .arg(lineNo)
                    .arg(item.AdditRtNum)
                    .arg(ConditionsText(item)));
        }
    }
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("Samples"), samples);
        o.insert(QStringLiteral("Rejected"), rejected);
        const int32_t minHit = state->GetSettings().Study.MinHit;
        o.insert(QStringLiteral("Points"),
                 PointsToJson(nodeFit ? NodeFitted(points, state->GetLocks()) : points, minHit));
        OutJson(o);
    } else {
        Out(PointsToText(nodeFit ? NodeFitted(points, state->GetLocks()) : points).join(u'\n'));
    }
    return rejected > 0 ? 1 : 0;
}
