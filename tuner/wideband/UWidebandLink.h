#pragma once

#include "IComPort.h"
#include "UPortOpenFailure.h"
#include "UWidebandParser.h"
#include "UWidebandReading.h"

#include <QMetaType>
#include <QThread>
#include <functional>
#include <memory>

// A change in the wideband link's condition, for the status log and the panel.
struct TWidebandEvent {
    enum class TKind {
        Opened,          // the port opened (again, after it vanished)
        OpenFailed,      // the port would not open: Failure says why
        Vanished,        // the open port failed (device gone): Failure says why it won't reopen
        NoData,          // nothing readable for the set time
        NoSync,          // bytes, but none of the protocol: Reason
        Warming,         // the controller heats or calibrates its heater
        Calibration,     // it asks for or runs a free-air calibration, or reads free air
        ControllerError, // the controller reports a fault: ErrorCode
        Receiving,       // valid readings flow (again)
    };
    TKind Kind = TKind::Opened;
    TPortOpenFailure Failure;
    TWidebandState State = TWidebandState::NoData;
    int32_t ErrorCode = 0;
    double WarmupPercent = 0;
    // NoSync: the neutral reason and the bytes thrown away since the last good frame.
    QString Reason;
    uint64_t BadBytes = 0;
};
Q_DECLARE_METATYPE(TWidebandEvent)

// The wideband controller's port on a thread of its own, apart from the K-line's worker so
// that neither waits for the other. It opens the port at the protocol's speed, hands each
// reading over through ReadingPosted and each change of condition through EventPosted (both
// queued to the receiver's thread), and after the port fails keeps trying to open it again
// until it is asked to stop.
class TWidebandLink : public QThread {
    Q_OBJECT

public:
    // Configuration, written before start and read-only afterwards.
    QString Device;
    TWidebandProtocol Protocol = TWidebandProtocol::Innovate;
    double Stoichiometric = 14.7;
    int32_t Speed = 0; // 0: the protocol's default
    // Nothing readable for this long is NoData.
    int32_t NoDataMs = 2000;
    // Between attempts to open a port that failed.
    int32_t RetryMs = 1000;
    // Makes the port; empty means the real serial port (tests hand in a fake).
    std::function<std::unique_ptr<IComPort>()> PortMaker;
    // The clock readings are stamped with; empty means WidebandClockMs.
    std::function<int64_t()> Clock;

    explicit TWidebandLink(QObject* Parent = nullptr);
    // Asks the run to end and waits for it.
    ~TWidebandLink() override;

signals:
    void ReadingPosted(const TWidebandReading& Reading);
    void EventPosted(const TWidebandEvent& Event);

protected:
    void run() override;

private:
    std::unique_ptr<IComPort> Port;
    std::unique_ptr<IWidebandParser> Parser;
    bool Opened = false;
    // The last condition posted, so that each is told once.
    TWidebandEvent::TKind Condition = TWidebandEvent::TKind::Opened;
    bool Posted = false;
    int64_t LastReadingMs = 0;
    int32_t LastErrorCode = 0;

    int64_t Now() const;
    // Opens and configures the port; false with the reason.
    bool OpenPort(TPortOpenFailure& Failure);
    void Receive();
    void Take(const TWidebandReading& Reading);
    void Post(const TWidebandEvent& Event);
    void PostCondition(TWidebandEvent::TKind Kind, const TWidebandEvent& Detail = {});
    // Waits Ms in short slices; false when asked to stop.
    bool Pause(int32_t Ms);
};
