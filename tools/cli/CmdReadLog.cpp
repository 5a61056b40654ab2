#include "CliCommands.h"
#include "CliOutput.h"
#include "UObjFileLogImport.h"

#include <QJsonArray>

namespace {
// The command tells how many samples a log holds: the reader only counts them, and a million
// samples are never made to be let go.
class TCountingSink : public ILogSampleSink {
public:
    void Begin(const TLogCaptionIndex&) override {}
    void Take(TObjLogList& Samples) override { Samples.Clear(); }
    bool KeepsSamples() const override { return false; }
};
} // namespace

// read-log FILE [--session | --format 1|2] [--json]
int CmdReadLog(const QStringList& arguments) {
    QStringList args = arguments;
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    const bool session = TakeFlag(args, QStringLiteral("--session"));
    QString formatText;
    bool hasFormat = false;
    if (!TakeOption(args, QStringLiteral("--format"), formatText, hasFormat))
        return UsageError(QStringLiteral("--format lacks its value"), "read-log");
    int format = 2;
    if (hasFormat) {
        if (session)
            return UsageError(QStringLiteral("--session and --format exclude each other"),
                              "read-log");
        if (formatText != QLatin1String("1") && formatText != QLatin1String("2"))
            return UsageError(QStringLiteral("--format takes 1 or 2"), "read-log");
        format = formatText.toInt();
    }
    if (args.size() != 1) return UsageError(QStringLiteral("one log file expected"), "read-log");

    TCountingSink counted;
    const TObjFileLogImport reader(args[0], session, format, nullptr, &counted);
    const auto samples = static_cast<qint64>(reader.GetSampleCount());
    if (json) {
        QJsonObject o;
        o.insert(QStringLiteral("File"), args[0]);
        o.insert(QStringLiteral("Layout"), reader.GetLayoutName());
        o.insert(QStringLiteral("Samples"), static_cast<double>(samples));
        o.insert(QStringLiteral("Rejected"), static_cast<double>(reader.GetCountErrorImported()));
        o.insert(QStringLiteral("Error"), reader.GetError());
        o.insert(QStringLiteral("IsLoaded"), reader.IsLoaded);
        o.insert(QStringLiteral("IsParsed"), reader.IsParsed);
        o.insert(QStringLiteral("IsNoEmpty"), reader.IsNoEmpty);
        o.insert(QStringLiteral("Captions"), QJsonArray::fromStringList(reader.GetCaption()));
        OutJson(o);
    } else {
        if (!reader.GetLayoutName().isEmpty())
            Out(QStringLiteral("layout: %1").arg(reader.GetLayoutName()));
        Out(QStringLiteral("samples: %1").arg(samples));
        Out(QStringLiteral("rejected: %1").arg(reader.GetCountErrorImported()));
        Out(QStringLiteral("error: %1").arg(reader.GetError()));
    }
    return reader.IsLoaded && reader.IsParsed ? 0 : 1;
}
