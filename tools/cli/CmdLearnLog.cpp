#include "CliCommands.h"
#include "CliOutput.h"
#include "CliSample.h"
#include "CliSession.h"
#include "UCteExport.h"
#include "UObjFileLogImport.h"
#include "UObjSettings.h"
#include "UObjStudy.h"

#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>
#include <memory>

namespace {
// A condition, its switch, and the log columns its judgement reads.
struct TConditionNeeds {
    const char* Name; // the learning panel's caption
    bool TSettingsControl::*Switch;
    std::vector<int> Columns;
};

std::vector<TConditionNeeds> Needs(const TSettingsStudy& study) {
    std::vector<int> o2 = {43};
    if (study.O2LastCycle) o2.push_back(44);
    return {
        {"Двигатель заведен", &TSettingsControl::EngineWork, {33}},
        {"Станц. RPM/Дроссель", &TSettingsControl::StanRpmDros, {20, 18}},
        {"Радиус RPM/Дроссель", &TSettingsControl::RadiusRpmDros, {20, 18}},
        {"Станционарность по ДК", &TSettingsControl::StanO2, o2},
        {"Работа по ДК", &TSettingsControl::O2Start, {40, 39}},
        {"Смесь (ALF)", &TSettingsControl::Alf, {26}},
        {"Температура двигателя", &TSettingsControl::TWAT, {14}},
        {"Продувка адсорбера", &TSettingsControl::Adsorber, {48}},
        {"Флаг топливоподачи", &TSettingsControl::Fuel, {34}},
    };
}
} // namespace

// learn --log FILE [--format 1|2] [--firmware FILE] [--config FILE] [--cte OUT.cte] [--json]
int CmdLearnLog(const QStringList& arguments) {
    QStringList args = arguments;
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    QString log, formatText, firmware, config, cte;
    bool hasLog = false, hasFormat = false, hasFirmware = false, hasConfig = false, hasCte = false;
    if (!TakeOption(args, QStringLiteral("--log"), log, hasLog) ||
        !TakeOption(args, QStringLiteral("--format"), formatText, hasFormat) ||
        !TakeOption(args, QStringLiteral("--firmware"), firmware, hasFirmware) ||
        !TakeOption(args, QStringLiteral("--config"), config, hasConfig) ||
        !TakeOption(args, QStringLiteral("--cte"), cte, hasCte))
        return UsageError(QStringLiteral("an option lacks its value"), "learn");
    if (!args.isEmpty())
        return UsageError(QStringLiteral("unexpected argument %1").arg(args.first()), "learn");
    if (hasFormat && formatText != QLatin1String("1") && formatText != QLatin1String("2"))
        return UsageError(QStringLiteral("--format takes 1 or 2"), "learn");

    if (hasConfig && !QFileInfo::exists(config)) {
        Err(QStringLiteral("orvalis-cli learn: %1 (Файл не найден.)").arg(config));
        return 1;
    }
    // Without --config the built-in defaults apply, whatever the program folder holds.
    auto settingsOwned = std::make_unique<TObjSettings>(hasConfig ? config : QString(), hasConfig);
    settingsOwned->Log.AutoSave = false;
    const TObjSettings& settings = *settingsOwned;
    auto program = std::make_unique<TObjCtpProgram>();
    if (hasFirmware) {
        program = std::make_unique<TObjCtpProgram>(firmware);
        if (!program->Parse()) {
            Err(QStringLiteral("orvalis-cli learn: %1 (%2)").arg(firmware, program->ParseError));
            return 1;
        }
    }
    const int format = hasFormat ? formatText.toInt() : settings.Log.Format;

    const TObjFileLogImport reader(log, false, format);
    if (!reader.IsLoaded || !reader.IsParsed) {
        Err(QStringLiteral("orvalis-cli learn: %1 (%2)").arg(log, reader.GetError()));
        return 1;
    }

    // A condition whose columns the log lacks cannot be judged: it counts as met.
    const TLogCaptionIndex& index = reader.GetCaptionIndex();
    auto present = [&index](int column) {
        return std::find(index.begin(), index.end(), column) != index.end();
    };
    TSettingsControl control = settings.Control;
    QStringList notes;
    for (const TConditionNeeds& need : Needs(settings.Study)) {
        for (int column : need.Columns)
            if (!present(column)) {
                control.*need.Switch = false;
                notes << QStringLiteral(
                             "condition \"%1\" counts as met: the log has no column \"%2\"")
                             .arg(QString::fromUtf8(need.Name), LogColumnCaption(column));
                break;
            }
    }

    const std::unique_ptr<TTunerState> state =
        MakeCliTunerState(std::move(settingsOwned), hasFirmware ? std::move(program) : nullptr);
    const TObjRtList& points = *state->RtList;
    TObjStudy study;
    study.Reset();
    int kept = 0;
    for (TObjLogItem item : reader.GetLogList().Items) {
        state->ProcessLogItem(item, study, &control);
        if (item.AdditIsSave) ++kept;
    }

    if (hasCte) {
        QString error;
        if (!WriteCteFile(cte, points, TCteTables::Both, &error)) {
            Err(QStringLiteral("orvalis-cli learn: %1 (%2)").arg(cte, error));
            return 1;
        }
    }
    const int samples = reader.GetLogList().ItemCount();
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("Layout"), reader.GetLayoutName());
        o.insert(QStringLiteral("Samples"), samples);
        o.insert(QStringLiteral("Rejected"), static_cast<double>(reader.GetCountErrorImported()));
        o.insert(QStringLiteral("Kept"), kept);
        o.insert(QStringLiteral("Notes"), QJsonArray::fromStringList(notes));
        o.insert(QStringLiteral("Points"), PointsToJson(points));
        OutJson(o);
    } else {
        if (!reader.GetLayoutName().isEmpty())
            Out(QStringLiteral("layout: %1").arg(reader.GetLayoutName()));
        for (const QString& note : notes)
            Out(note);
        Out(QStringLiteral("samples: %1").arg(samples));
        Out(QStringLiteral("rejected: %1").arg(reader.GetCountErrorImported()));
        Out(QStringLiteral("kept: %1").arg(kept));
        if (hasCte)
            Out(QStringLiteral("written: %1").arg(cte));
        else
            Out(PointsToText(points).join(u'\n'));
    }
    return 0;
}
