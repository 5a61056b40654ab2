#include "CliCommands.h"
#include "CliOutput.h"
#include "CliSample.h"
#include "CliSession.h"
#include "IDiagnosticView.h"
#include "UObjDiagnostic.h"
#include "UObjFileLog.h"
#include "UObjRt.h"
#include "UObjSettings.h"
#include "USerialPorts.h"
#include "UWidebandFlow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

// The main window's part, without a window: status texts, status-log lines and samples go to
// standard output; the points and the general log are the tuner state's.
class TCliDiagView : public IDiagnosticView, public IWidebandView {
public:
    explicit TCliDiagView(bool Json) : Json(Json) {}
    // The link started or ended (the wideband follows it).
    std::function<void(bool)> OnRunning;

    qint64 Samples = 0;
    qint64 Kept = 0;
    // The menu is back at "Старт": the worker is gone and every result has been handled.
    bool Finished = false;

    void ProcessNewLogItem(const TObjLogItem& item, bool) override {
        ++Samples;
        if (item.AdditIsSave) ++Kept;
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

    void ConnectionChanged(const QString&, const QString&) override {}
    void StatusLineChanged(const TStatusLine& line) override {
        if (line.Text == StatusLine) return;
        StatusLine = line.Text;
        if (Json)
            JsonLine({{QStringLiteral("event"), QStringLiteral("state")},
                      {QStringLiteral("text"), line.Text}});
        else
            Line(QStringLiteral("state %1").arg(line.Text));
    }
    void DiagnosticRunningChanged(bool running) override {
        if (OnRunning) OnRunning(running);
        if (!running) {
            Finished = true;
            QCoreApplication::exit(0);
        }
    }
    void StatusLogAdded(const QString& line) override {
        if (Json)
            JsonLine(
                {{QStringLiteral("event"), QStringLiteral("log")}, {QStringLiteral("line"), line}});
        else
            Line(QStringLiteral("log %1").arg(line));
    }

    void ShowWidebandPanel(const QString& text) override {
        if (text == WidebandText) return;
        WidebandText = text;
        if (Json)
            JsonLine({{QStringLiteral("event"), QStringLiteral("wideband")},
                      {QStringLiteral("text"), text}});
        else
            Line(QStringLiteral("wideband %1").arg(text));
    }
    void WidebandLogLine(const QString& line) override { StatusLogAdded(line); }

private:
    bool Json;
    QString StatusLine;
    QString WidebandText;
};
// The serial devices worth offering, USB adapters first; a legacy port without hardware only
// when the settings of --config name it.
int ListPorts(QStringList args, bool json) {
    QString config;
    bool hasConfig = false;
    if (!TakeOption(args, QStringLiteral("--config"), config, hasConfig))
        return UsageError(QStringLiteral("an option lacks its value"), "diag");
    if (!args.isEmpty())
        return UsageError(QStringLiteral("unexpected argument %1").arg(args.first()), "diag");
    QString named;
    if (hasConfig) {
        auto settings = LoadCliSettings(config, true, "diag");
        if (!settings) return 1;
        named = settings->PortDeviceName();
    }
    const std::vector<TPortInfo> ports = ListedPorts(FindSerialPorts(), named);
    if (json) {
        QJsonArray devices, details;
        for (const TPortInfo& p : ports) {
            devices.append(p.Device);
            QJsonObject o{{QStringLiteral("device"), p.Device},
                          {QStringLiteral("text"), PortText(p)},
                          {QStringLiteral("description"), p.Description},
                          {QStringLiteral("manufacturer"), p.Manufacturer},
                          {QStringLiteral("serial"), p.SerialNumber}};
            if (p.HasUsbId) {
                o.insert(QStringLiteral("vid"),
                         QStringLiteral("%1").arg(p.VendorId, 4, 16, QLatin1Char('0')));
                o.insert(QStringLiteral("pid"),
                         QStringLiteral("%1").arg(p.ProductId, 4, 16, QLatin1Char('0')));
            }
            details.append(o);
        }
        JsonLine({{QStringLiteral("ports"), devices}, {QStringLiteral("details"), details}});
    } else {
        for (const TPortInfo& p : ports)
            Line(PortText(p));
    }
    return 0;
}
} // namespace

int CmdDiag(const QStringList& arguments) {
    QStringList args = arguments;
    const bool json = TakeFlag(args, QStringLiteral("--json"));
    if (TakeFlag(args, QStringLiteral("--list-ports"))) return ListPorts(args, json);
    QString device, secondsText, config, firmware, logPath, wideband, wbProtocol;
    bool hasDevice = false, hasSeconds = false, hasConfig = false, hasFirmware = false,
         hasLog = false, hasWideband = false, hasWbProtocol = false;
    if (!TakeOption(args, QStringLiteral("--device"), device, hasDevice) ||
        !TakeOption(args, QStringLiteral("--seconds"), secondsText, hasSeconds) ||
        !TakeOption(args, QStringLiteral("--config"), config, hasConfig) ||
        !TakeOption(args, QStringLiteral("--firmware"), firmware, hasFirmware) ||
        !TakeOption(args, QStringLiteral("--log"), logPath, hasLog) ||
        !TakeOption(args, QStringLiteral("--wideband"), wideband, hasWideband) ||
        !TakeOption(args, QStringLiteral("--wideband-protocol"), wbProtocol, hasWbProtocol))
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
    // The general log is the one of --log, never one named after a session.
    auto settings = LoadCliSettings(config, hasConfig, "diag");
    if (!settings) return 1;
    if (hasDevice) settings->ComPort.Device = device;
    if (!hasDevice && !hasConfig)
        return UsageError(QStringLiteral("give the device with --device or in --config"), "diag");
    if (hasWideband) settings->Wideband.Port = wideband;
    if (hasWbProtocol) {
        TWidebandProtocol protocol = TWidebandProtocol::Innovate;
        if (!WidebandProtocolFromName(wbProtocol, protocol))
            return UsageError(QStringLiteral("--wideband-protocol takes innovate or text"), "diag");
        settings->Wideband.Protocol = protocol == TWidebandProtocol::Text ? 2 : 1;
    }

    std::unique_ptr<TObjCtpProgram> program = std::make_unique<TObjCtpProgram>();
    if (hasFirmware) {
        program = std::make_unique<TObjCtpProgram>(firmware);
        if (!program->Parse()) {
            Err(QStringLiteral("orvalis-cli diag: %1 (%2)").arg(firmware, program->ParseError));
            return 1;
        }
    }

    const std::unique_ptr<TTunerState> state =
        MakeCliTunerState(std::move(settings), hasFirmware ? std::move(program) : nullptr);
    TCliDiagView view(json);
    // Open before "Старт", so the start event finds a general log and opens none of its own.
    if (hasLog)
        state->SetGeneralLog(
            std::make_unique<TObjFileLog>(logPath, false, &state->GetSettings().Log));
    TWidebandFlow widebandFlow(state->GetSettings().Wideband, view);
    TObjDiagnostic diagnostic(*state, view);
    view.OnRunning = [&](bool running) {
        if (running) {
            diagnostic.SetSampleGate(widebandFlow.Start());
        } else {
            diagnostic.SetSampleGate(nullptr);
            widebandFlow.Stop();
        }
    };
    bool opened = false;   // the port opened at least once
    bool answered = false; // an ECU took up the connection at least once
    diagnostic.OnResult = [json, &opened, &answered](const TDiagnosticResult& r) {
        if (r.Status == StatusComOpened) opened = true;
        if (r.Status == StatusEcuConnected || r.Status == StatusNewData) answered = true;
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
    state->StopGeneralLog();

    // Without an answer the tables hold nothing but zeros: the reason above is what matters.
    if (!answered) {
        Err(opened ? QStringLiteral("orvalis-cli diag: ЭБУ не ответил, данных нет")
                   : QStringLiteral("orvalis-cli diag: порт не открылся, данных нет"));
        return 1;
    }
    if (json) {
        JsonLine({{QStringLiteral("event"), QStringLiteral("points")},
                  {QStringLiteral("samples"), view.Samples},
                  {QStringLiteral("kept"), view.Kept},
                  {QStringLiteral("points"), PointsToJson(state->GetRtList())}});
    } else {
        Line(QStringLiteral("samples %1, kept %2").arg(view.Samples).arg(view.Kept));
        Line(PointsToText(state->GetRtList()).join(u'\n'));
    }
    // A run that gave up by itself is a failure; a stop after answers is not.
    return stopped ? 0 : 1;
}
