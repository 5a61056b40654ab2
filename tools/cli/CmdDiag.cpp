#include "CliCommands.h"
#include "CliOutput.h"
#include "CliSample.h"
#include "IDiagnosticView.h"
#include "UComPort.h"
#include "UObjDiagnostic.h"
#include "UObjFileLog.h"
#include "UObjRt.h"
#include "UObjSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {
volatile std::sig_atomic_t StopSignal = 0;
void OnStopSignal(int) {
    StopSignal = 1;
}

void Line(const QString& text) {
    Out(text);
    std::fflush(stdout);
}

void JsonLine(const QJsonObject& o) {
    Line(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

// The main window's part, without a window: samples go to their points and the general log,
// status texts and status-log lines to standard output.
class TCliDiagView : public IDiagnosticView {
public:
    TCliDiagView(const TObjCtpProgram& Program, TObjSettings& Settings, bool Json)
        : Program(Program), Points(Program), Settings(Settings), Json(Json) {}

    TObjRtList& Learned() { return Points; }
    qint64 Samples = 0;
    qint64 Kept = 0;
    // The menu is back at "Старт": the worker is gone and every result has been handled.
    bool Finished = false;
    QString LogPath;
    std::unique_ptr<TObjFileLog> Log;

    const TObjCtpProgram& GetActiveCtpProgram() const override { return Program; }

    void ProcessNewLogItem(const TObjLogItem& item, bool) override {
        ++Samples;
        if (item.AdditIsSave) ++Kept;
        Points.GetByNum(item.AdditRtNum).AddLogItem(item);
        if (Log) Log->Add(item, true);
        if (Json) {
            QJsonObject o = SampleToJson(item);
            o.insert(QStringLiteral("event"), QStringLiteral("sample"));
            JsonLine(o);
        } else {
            Line(QStringLiteral("sample t=%1 rpm=%2 dros=%3 point %4 (%5/%6) %7")
                     .arg(item.CounterTime)
                     .arg(item.ItemRPM)
                     .arg(item.ItemDros)
                     .arg(item.AdditRtNum)
                     .arg(item.AdditRtRpm)
                     .arg(item.AdditRtDros)
                     .arg(ConditionsText(item)));
        }
    }

    void SetStatusPanel(int, const QString&) override {}
    QString StatusLineText() const override { return StatusLine; }
    void SetStatusLine(const QString& text, uint32_t) override {
        if (text == StatusLine) return;
        StatusLine = text;
        if (Json)
            JsonLine({{QStringLiteral("event"), QStringLiteral("state")},
                      {QStringLiteral("text"), text}});
        else
            Line(QStringLiteral("state %1").arg(text));
    }
    void SetDiagnosticMenu(bool running) override {
        if (!running) {
            Finished = true;
            QCoreApplication::exit(0);
        }
    }
    void SetSettingsPagesVisible(bool) override {}
    void SetDiagnosticRunning(bool) override {}
    void SetLiveMarker(bool) override {}
    bool GeneralLogOpen() const override { return Log != nullptr; }
    void StartGeneralLog(bool) override {
        if (!LogPath.isEmpty()) Log = std::make_unique<TObjFileLog>(LogPath, false, &Settings.Log);
    }
    void StopGeneralLog() override {
        if (Log) Log->Flush();
        Log.reset();
    }
    void RefreshGrid(bool) override {}
    void StatusLogAdded(const QString& line) override {
        if (Json)
            JsonLine(
                {{QStringLiteral("event"), QStringLiteral("log")}, {QStringLiteral("line"), line}});
        else
            Line(QStringLiteral("log %1").arg(line));
    }

private:
    const TObjCtpProgram& Program;
    TObjRtList Points;
    TObjSettings& Settings;
    bool Json;
    QString StatusLine;
};
} // namespace

int CmdDiag(const QStringList& arguments) {
    QStringList args = arguments;
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    if (TakeFlag(args, QStringLiteral("--list-ports"))) {
        const QStringList ports = TComPort::AvailablePorts();
        if (json)
            JsonLine({{QStringLiteral("ports"), QJsonArray::fromStringList(ports)}});
        else if (!ports.isEmpty())
            Line(ports.join(u'\n'));
        return 0;
    }
    QString device, secondsText, config, firmware, logPath;
    bool hasDevice = false, hasSeconds = false, hasConfig = false, hasFirmware = false,
         hasLog = false;
    if (!TakeOption(args, QStringLiteral("--device"), device, hasDevice) ||
        !TakeOption(args, QStringLiteral("--seconds"), secondsText, hasSeconds) ||
        !TakeOption(args, QStringLiteral("--config"), config, hasConfig) ||
        !TakeOption(args, QStringLiteral("--firmware"), firmware, hasFirmware) ||
        !TakeOption(args, QStringLiteral("--log"), logPath, hasLog))
        return UsageError(QStringLiteral("an option lacks its value"), "diag");
    if (!args.isEmpty())
        return UsageError(QStringLiteral("unexpected argument %1").arg(args.first()), "diag");
    double seconds = 0;
    if (hasSeconds) {
        bool ok = false;
        seconds = secondsText.toDouble(&ok);
        if (!ok || seconds <= 0 || seconds > 7 * 24 * 3600)
            return UsageError(QStringLiteral("--seconds takes a positive number"), "diag");
    }
    if (hasConfig && !QFileInfo::exists(config)) {
        Err(QStringLiteral("orvalis-cli diag: %1 (Файл не найден.)").arg(config));
        return 1;
    }
    TObjSettings settings(hasConfig ? config : QString(), hasConfig);
    if (hasDevice) settings.ComPort.Device = device;
    if (!hasDevice && !hasConfig)
        return UsageError(QStringLiteral("give the device with --device or in --config"), "diag");

    std::unique_ptr<TObjCtpProgram> program = std::make_unique<TObjCtpProgram>();
    if (hasFirmware) {
        program = std::make_unique<TObjCtpProgram>(firmware);
        if (!program->Parse()) {
            Err(QStringLiteral("orvalis-cli diag: %1 (%2)").arg(firmware, program->ParseError));
            return 1;
        }
    }

    TCliDiagView view(*program, settings, json);
    view.LogPath = logPath;
    TObjDiagnostic diagnostic(settings, view);
    diagnostic.OnResult = [json](const TDiagnosticResult& r) {
        if (r.Status == StatusNewData) return;
        if (json) {
            JsonLine({{QStringLiteral("event"), QStringLiteral("status")},
                      {QStringLiteral("status"), r.Status},
                      {QStringLiteral("error"), r.ErrorStr}});
        } else {
            Line(r.ErrorStr.isEmpty()
                     ? QStringLiteral("status %1").arg(r.Status)
                     : QStringLiteral("status %1 %2").arg(r.Status).arg(r.ErrorStr));
        }
    };

    StopSignal = 0;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    QElapsedTimer clock;
    clock.start();
    bool stopped = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const bool timeUp = hasSeconds && clock.elapsed() >= static_cast<qint64>(seconds * 1000);
        if (!stopped && (StopSignal || timeUp)) {
            // "Стоп": the worker finishes its exchange and closes the session, the
            // communication and the port; the results that follow still arrive.
            stopped = true;
            diagnostic.Stop();
        }
    });
    watch.start();
    diagnostic.Start();
    QCoreApplication::exec();
    watch.stop();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    view.StopGeneralLog();

    if (json) {
        JsonLine({{QStringLiteral("event"), QStringLiteral("points")},
                  {QStringLiteral("samples"), view.Samples},
                  {QStringLiteral("kept"), view.Kept},
                  {QStringLiteral("points"), PointsToJson(view.Learned())}});
    } else {
        Line(QStringLiteral("samples %1, kept %2").arg(view.Samples).arg(view.Kept));
        Line(PointsToText(view.Learned()).join(u'\n'));
    }
    // A run that gave up by itself (no port, no answer) is a failure; a stop is not.
    return stopped ? 0 : 1;
}
