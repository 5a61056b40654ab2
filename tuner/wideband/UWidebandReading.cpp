/*
 * Turns states and protocols into their fixed names, reads protocol names back, and supplies the
 * default line speeds and the clock that readings are stamped with.
 */
#include "UWidebandReading.h"

#include <chrono>

QString WidebandStateName(TWidebandState State) {
    switch (State) {
    case TWidebandState::Valid:
        return QStringLiteral("valid");
    case TWidebandState::Warming:
        return QStringLiteral("warming");
    case TWidebandState::HeaterCal:
        return QStringLiteral("heater-calibration");
    case TWidebandState::NeedsCalibration:
        return QStringLiteral("needs-calibration");
    case TWidebandState::FreeAirCal:
        return QStringLiteral("free-air-calibration");
    case TWidebandState::O2Percent:
        return QStringLiteral("oxygen");
    case TWidebandState::Error:
        return QStringLiteral("error");
    case TWidebandState::NoData:
        break;
    }
    return QStringLiteral("no-data");
}

// The steady clock does not jump when the system time is set, but its zero point is arbitrary:
// only differences between two stamps mean anything.
int64_t WidebandClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The match is exact, case included; on false Out keeps its old value.
bool WidebandProtocolFromName(const QString& Name, TWidebandProtocol& Out) {
    if (Name == QLatin1String("innovate")) {
        Out = TWidebandProtocol::Innovate;
        return true;
    }
    if (Name == QLatin1String("text")) {
        Out = TWidebandProtocol::Text;
        return true;
    }
    return false;
}

QString WidebandProtocolName(TWidebandProtocol Protocol) {
    return Protocol == TWidebandProtocol::Innovate ? QStringLiteral("innovate")
                                                   : QStringLiteral("text");
}

// The link uses this when its own Speed is zero or negative.
int32_t WidebandDefaultSpeed(TWidebandProtocol Protocol) {
    return Protocol == TWidebandProtocol::Innovate ? 19200 : 9600;
}
