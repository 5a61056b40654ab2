#include "UMapBatch.h"

#include "IniFile.h"
#include "NumberFormat.h"
#include "UIniImport.h"
#include "UMapChecks.h"
#include "UMapFile.h"
#include "UStringGrid.h"
#include "UTextInput.h"
#include "UXmlImport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const char* const kUsage =
    "usage: orvamap                                   (the window)\n"
    "       orvamap --import-xml FILE.xml -o OUT.ovm  imports a CTP XML map\n"
    "       orvamap --import-ini FILE.ini -o OUT.ovm  imports a CTP INI map\n"
    "       orvamap --show FILE.ovm [--json]          prints a map file\n";

struct TBatchArgs {
    QString Command;
    QString Input;
    QString Output;
    bool Json = false;
};

int Usage(QTextStream& err, const QString& problem) {
    if (!problem.isEmpty()) err << "orvamap: " << problem << '\n';
    err << kUsage;
    err.flush();
    return 2;
}

int Failure(QTextStream& err, const QString& text) {
    err << "orvamap: " << text << '\n';
    err.flush();
    return 1;
}

bool ParseArgs(const QStringList& args, TBatchArgs& a, QString* problem) {
    auto fail = [problem](const QString& why) {
        if (problem) *problem = why;
        return false;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--import-xml") || arg == QLatin1String("--import-ini") ||
            arg == QLatin1String("--show")) {
            if (!a.Command.isEmpty())
                return fail(QStringLiteral("only one of --import-xml, --import-ini, --show"));
            if (!hasValue) return fail(arg + QStringLiteral(" needs a file"));
            a.Command = arg;
            a.Input = args[++i];
        } else if (arg == QLatin1String("-o") || arg == QLatin1String("--output")) {
            if (!hasValue) return fail(arg + QStringLiteral(" needs a file"));
            a.Output = args[++i];
        } else if (arg == QLatin1String("--json")) {
            a.Json = true;
        } else {
            return fail(QStringLiteral("unknown argument \"%1\"").arg(arg));
        }
    }
    if (a.Command.isEmpty()) return fail(QStringLiteral("no command given"));
    const bool import = a.Command != QLatin1String("--show");
    if (import && a.Output.isEmpty()) return fail(a.Command + QStringLiteral(" needs -o OUT.ovm"));
    if (!import && !a.Output.isEmpty()) return fail(QStringLiteral("--show takes no -o"));
    if (import && a.Json) return fail(QStringLiteral("--json goes with --show only"));
    return true;
}

int WriteImported(const TCalibrationList& list, const QString& output, QTextStream& out,
                  QTextStream& err) {
    if (list.Items.empty())
        return Failure(err, QStringLiteral("в карте нет ни одной калибровки из каталога, "
                                           "файл не записан"));
    int32_t id = 0;
    if (FindDuplicateId(list, id))
        return Failure(err, DuplicateIdMessage(id).replace(QLatin1String("\n\r"), " "));
    QString reason;
    if (!SaveMap(list, output, &reason))
        return Failure(err,
                       QStringLiteral("не удалось сохранить карту %1 (%2)").arg(output, reason));
    out << "imported " << list.Items.size() << " calibrations into " << output << '\n';
    out.flush();
    return 0;
}

int ImportXml(const TBatchArgs& a, QTextStream& out, QTextStream& err) {
    if (!QFileInfo::exists(a.Input))
        return Failure(err, QStringLiteral("файл не найден: %1").arg(a.Input));
    QDomDocument document;
    QString reason;
    if (!XmlReadDocument(a.Input, document, &reason))
        return Failure(
            err, QStringLiteral("не удалось загрузить карту XML %1 (%2)").arg(a.Input, reason));
    const TXmlImportResult result = XmlLoadList(
        document, [&](const QString& message) { err << "orvamap: " << message << '\n'; });
    err.flush();
    if (result.Aborted)
        return Failure(err, QStringLiteral("не удалось загрузить карту XML %1 (%2)")
                                .arg(a.Input, result.AbortReason));
    if (!result.RootFound) return 1;
    return WriteImported(result.List, a.Output, out, err);
}

int ImportIni(const TBatchArgs& a, QTextStream& out, QTextStream& err) {
    if (!QFileInfo::exists(a.Input))
        return Failure(err, QStringLiteral("файл не найден: %1").arg(a.Input));
    TIniFile ini;
    QString reason;
    if (!LoadIniInput(a.Input, ini, &reason))
        return Failure(
            err, QStringLiteral("не удалось загрузить карту INI %1 (%2)").arg(a.Input, reason));
    return WriteImported(IniLoadList(ini), a.Output, out, err);
}

QJsonObject ToJson(const TCalibration& c) {
    QJsonObject o;
    o.insert(QStringLiteral("Name"), c.Name);
    o.insert(QStringLiteral("Id"), c.Id);
    o.insert(QStringLiteral("IdCtp"), c.IdCtp);
    o.insert(QStringLiteral("ByteAdress"), c.ByteAdress);
    o.insert(QStringLiteral("ByteLength"), c.ByteLength);
    o.insert(QStringLiteral("TypeTaring"), c.TypeTaring);
    o.insert(QStringLiteral("TypeTable"), c.TypeTable);
    o.insert(QStringLiteral("ValueStep"), c.ValueStep);
    o.insert(QStringLiteral("ValueOffset"), c.ValueOffset);
    o.insert(QStringLiteral("ValueDivision"), c.ValueDivision);
    o.insert(QStringLiteral("CoefRevMyl"), c.CoefRevMyl);
    return o;
}

int Show(const TBatchArgs& a, QTextStream& out, QTextStream& err) {
    if (!QFileInfo::exists(a.Input))
        return Failure(err, QStringLiteral("файл не найден: %1").arg(a.Input));
    TCalibrationList list;
    QString reason;
    if (!LoadMap(a.Input, list, &reason))
        return Failure(err,
                       QStringLiteral("не удалось загрузить карту %1 (%2)").arg(a.Input, reason));
    if (a.Json) {
        QJsonArray items;
        for (const TCalibration& c : list.Items)
            items.append(ToJson(c));
        out << QJsonDocument(items).toJson(QJsonDocument::Indented);
        out.flush();
        return 0;
    }
    QStringList header;
    for (int c = 0; c < kGridColumnCount; ++c)
        header << GridColumnHeader(c);
    out << header.join(u'\t') << '\n';
    for (const TCalibration& c : list.Items) {
        const QStringList row = {c.Name,
                                 QString::number(c.Id),
                                 c.IdCtp,
                                 QString::number(c.TypeTable),
                                 QString::number(c.TypeTaring),
                                 QString::number(c.ByteAdress),
                                 QString::number(c.ByteLength),
                                 FormatGeneral(c.ValueStep),
                                 FormatGeneral(c.ValueOffset),
                                 FormatGeneral(c.ValueDivision),
                                 FormatGeneral(c.CoefRevMyl)};
        out << row.join(u'\t') << '\n';
    }
    out.flush();
    return 0;
}
} // namespace

bool IsMapBatchCall(const QStringList& args) {
    return !args.isEmpty() && (args[0].startsWith(QLatin1String("--")) ||
                               args[0] == QLatin1String("-o") || args[0] == QLatin1String("-h"));
}

int RunMapBatch(const QStringList& args, QTextStream& out, QTextStream& err) {
    if (args.size() == 1 &&
        (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        out << kUsage;
        out.flush();
        return 0;
    }
    TBatchArgs a;
    QString problem;
    if (!ParseArgs(args, a, &problem)) return Usage(err, problem);
    if (a.Command == QLatin1String("--import-xml")) return ImportXml(a, out, err);
    if (a.Command == QLatin1String("--import-ini")) return ImportIni(a, out, err);
    return Show(a, out, err);
}
