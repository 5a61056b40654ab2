#pragma once

#include "UObjSettings.h"
#include "UWidebandGate.h"
#include "UWidebandLink.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// What the wideband's flow tells the window: the status-bar panel and the status log.
class IWidebandView {
public:
    virtual ~IWidebandView() = default;
    // The panel's text; empty hides it (no wideband configured).
    virtual void ShowWidebandPanel(const QString& Text) = 0;
    virtual void WidebandLogLine(const QString& Line) = 0;
};

// The wideband while diagnostics run: its link on its own thread, the gate that joins its
// readings to the ECU's samples, and what the user is told of it. Without a configured port it
// does nothing, and the samples pass as they always did.
class TWidebandFlow {
public:
    // Settings: read at each Start; the flow writes the estimated delay into it.
    TWidebandFlow(TSettingsWideband& Settings, IWidebandView& View);
    ~TWidebandFlow();
    TWidebandFlow(const TWidebandFlow&) = delete;
    TWidebandFlow& operator=(const TWidebandFlow&) = delete;

    // Tests and the command line hand in the port and the clock.
    std::function<std::unique_ptr<IComPort>()> PortMaker;
    std::function<int64_t()> Clock;

    // Starts the link when a wideband is configured; the gate to put before the road, or null.
    ISampleGate* Start();
    void Stop();
    bool Running() const { return Link != nullptr; }
    const TWidebandGate* Gate() const { return SampleGate.get(); }

    // The texts, composed from what the link reports.
    static QString PanelText(const TWidebandReading& Reading, double Stoich);
    static QString EventText(const TWidebandEvent& Event, const QString& Device);

private:
    TSettingsWideband& Settings;
    IWidebandView& View;
    QObject Context; // the link's queued signals arrive on this object's thread
    std::unique_ptr<TWidebandGate> SampleGate;
    std::unique_ptr<TWidebandLink> Link;
    std::optional<int64_t> LastPanelMs;
    // The link's condition is shown in the panel until valid readings flow again.
    QString ConditionText;

    void Reading(const TWidebandReading& Reading);
    void Event(const TWidebandEvent& Event);
    void NoteEstimate();
    int64_t Now() const;
};
