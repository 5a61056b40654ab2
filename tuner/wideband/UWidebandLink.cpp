/*
 * Runs the link's thread: opens the port, polls it for bytes, feeds them to the parser and emits
 * what comes out as readings and events. Each reading goes from Receive to Take, which emits it
 * and then turns its state into a condition; PostCondition drops a condition that already stands.
 * Opened tells the loop whether to connect or to receive, and Posted with Condition holds what
 * receivers were last told about the current connection.
 */
#include "UWidebandLink.h"

#include "UComPort.h"

#include <algorithm>

namespace {
// The wait passed to Poll and the slice Pause sleeps in, so that the loop keeps coming back to
// check for a stop request.
constexpr int kPollMs = 50;
constexpr int kChunk = 512;

// Several states share a kind, so going from Warming to HeaterCal posts no second event.
TWidebandEvent::TKind KindOf(TWidebandState State) {
    switch (State) {
    case TWidebandState::Valid:
        return TWidebandEvent::TKind::Receiving;
    case TWidebandState::Warming:
    case TWidebandState::HeaterCal:
        return TWidebandEvent::TKind::Warming;
    case TWidebandState::NeedsCalibration:
    case TWidebandState::FreeAirCal:
    case TWidebandState::O2Percent:
        return TWidebandEvent::TKind::Calibration;
    case TWidebandState::Error:
    case TWidebandState::NoData:
        break;
    }
    return TWidebandEvent::TKind::ControllerError;
}
} // namespace

// The signals cross threads, and a queued connection needs their argument types known to the
// meta-type system.
TWidebandLink::TWidebandLink(QObject* Parent) : QThread(Parent) {
    qRegisterMetaType<TWidebandReading>();
    qRegisterMetaType<TWidebandEvent>();
}

// Destroying a QThread that still runs aborts the program, so run must have returned first.
TWidebandLink::~TWidebandLink() {
    requestInterruption();
    wait();
}

int64_t TWidebandLink::Now() const {
    return Clock ? Clock() : WidebandClockMs();
}

// 120 ms is slept as 50, 50 and 20; zero or a negative time sleeps not at all.
bool TWidebandLink::Pause(int32_t Ms) {
    for (int32_t left = std::max(Ms, 0); left > 0 && !isInterruptionRequested(); left -= kPollMs)
        msleep(static_cast<unsigned long>(std::min(left, kPollMs)));
    return !isInterruptionRequested();
}

void TWidebandLink::run() {
    if (PortMaker) Port = PortMaker();
    if (!Port) Port = std::make_unique<TComPort>();
    Parser = MakeWidebandParser(Protocol, Stoichiometric);
    Opened = false;
    Posted = false;
    bool vanished = false;
    bool failedBefore = false;
    TPortOpenFailure::TKind lastFailure = TPortOpenFailure::TKind::Other;
    while (!isInterruptionRequested()) {
        if (!Opened) {
            TPortOpenFailure failure;
            if (OpenPort(failure)) {
                Opened = true;
                vanished = failedBefore = false;
                Parser->Reset();
                // Silence is counted from the opening; counted from an old reading, NoData could
                // come at once.
                LastReadingMs = Now();
                TWidebandEvent e;
                e.Kind = TWidebandEvent::TKind::Opened;
                Post(e);
                Posted = false; // the conditions of the new connection are told afresh
                continue;
            }
            // Each reason once: a port that stays away is not reported every second.
            if (!failedBefore || failure.Kind != lastFailure) {
                TWidebandEvent e;
                e.Kind =
                    vanished ? TWidebandEvent::TKind::Vanished : TWidebandEvent::TKind::OpenFailed;
                e.Failure = failure;
                Post(e);
            }
            failedBefore = true;
            lastFailure = failure.Kind;
            if (!Pause(RetryMs)) break;
            continue;
        }
        Receive();
        if (!Opened) {
            // The open port failed: a line error reopens at once; a device that is gone
            // reports why through the failed reopen, as Vanished.
            vanished = true;
            failedBefore = false;
        }
    }
    Port->Close();
    Port.reset();
}

bool TWidebandLink::OpenPort(TPortOpenFailure& Failure) {
    if (!Port->Open(Device, &Failure)) return false;
    const int32_t speed = Speed > 0 ? Speed : WidebandDefaultSpeed(Protocol);
    if (!Port->Configure(speed)) {
        Port->Close();
        Failure = TPortOpenFailure();
        Failure.SystemMessage = QStringLiteral("cannot set %1 8N1").arg(speed);
        return false;
    }
    return true;
}

void TWidebandLink::Receive() {
    uint8_t chunk[kChunk];
    int count = 0;
    bool lineError = false;
    const bool got = Port->Poll(chunk, kChunk, count, lineError, kPollMs);
    if (lineError || !Port->IsOpen()) {
        Port->Close();
        Opened = false;
        TPortOpenFailure failure;
        if (OpenPort(failure)) {
            // A line error, not a lost device: carry on with a fresh frame.
            Opened = true;
            // Posted and LastReadingMs stay as they are: no new Opened event is sent, and the
            // silence before the error still counts.
            Parser->Reset();
        }
        return;
    }
    const int64_t now = Now();
    if (got && count > 0) {
        std::vector<TWidebandReading> readings;
        Parser->Feed(chunk, static_cast<size_t>(count), now, readings);
        for (const TWidebandReading& r : readings)
            Take(r);
        if (Parser->Fault() == TWidebandStreamFault::NoSync) {
            TWidebandEvent e;
            e.Reason = WidebandFaultReason(TWidebandStreamFault::NoSync);
            e.BadBytes = Parser->Stats().BadBytesSinceGood;
            PostCondition(TWidebandEvent::TKind::NoSync, e);
        }
    }
    // Reached after an empty poll too. With 2000 ms, a last reading at 10000 gives NoData from
    // 12000 on. Garbage brings no readings, so without the exception for NoSync the two conditions
    // would keep replacing each other on a bad stream.
    if (now - LastReadingMs >= NoDataMs && !(Posted && Condition == TWidebandEvent::TKind::NoSync))
        PostCondition(TWidebandEvent::TKind::NoData);
}

// A reading of any state ends the silence, so a controller that is still warming up does not count
// as NoData.
void TWidebandLink::Take(const TWidebandReading& Reading) {
    LastReadingMs = Reading.TimeMs;
    emit ReadingPosted(Reading);
    TWidebandEvent e;
    e.State = Reading.State;
    e.ErrorCode = Reading.ErrorCode;
    e.WarmupPercent = Reading.WarmupPercent;
    // A new error code is news even while the controller stays in error.
    if (Posted && Condition == TWidebandEvent::TKind::ControllerError &&
        Reading.State == TWidebandState::Error && Reading.ErrorCode != LastErrorCode)
        Posted = false;
    // After a valid reading, the codes 3, 3 and 8 give two events: for the first 3 and for the 8.
    if (Reading.State == TWidebandState::Error) LastErrorCode = Reading.ErrorCode;
    PostCondition(KindOf(Reading.State), e);
}

// Only the kind is compared, so a change in WarmupPercent alone posts nothing.
void TWidebandLink::PostCondition(TWidebandEvent::TKind Kind, const TWidebandEvent& Detail) {
    if (Posted && Condition == Kind) return;
    Condition = Kind;
    Posted = true;
    TWidebandEvent e = Detail;
    e.Kind = Kind;
    Post(e);
}

void TWidebandLink::Post(const TWidebandEvent& Event) {
    emit EventPosted(Event);
}
