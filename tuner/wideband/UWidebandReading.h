#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>

// What a wideband controller says about its sensor at one moment.
enum class TWidebandState {
    Valid,            // Lambda and Afr hold a measurement
    Warming,          // the heater brings the sensor up to temperature (WarmupPercent)
    HeaterCal,        // the controller calibrates its heater (Countdown)
    NeedsCalibration, // the controller asks for a free-air calibration
    FreeAirCal,       // a free-air calibration is under way
    O2Percent,        // the sensor reads oxygen in free air (O2Percent), not a mixture
    Error,            // the controller reports a fault (ErrorCode)
    NoData,           // nothing known: no reading, a gap or a reading in the future
};

// A short neutral name of the state for logs and status texts: "valid", "warming", ...
QString WidebandStateName(TWidebandState State);

struct TWidebandReading {
    // Monotonic time of arrival, in ms (WidebandClockMs unless a caller stamps its own).
    int64_t TimeMs = 0;
    TWidebandState State = TWidebandState::NoData;
    // Valid only: the air excess ratio, and the air-fuel ratio it means for the fuel in use
    // (Lambda times the fuel's stoichiometric ratio, a setting of the tuner).
    double Lambda = 0;
    double Afr = 0;
    // Error: the controller's own code.
    int32_t ErrorCode = 0;
    // Warming: how far the sensor is to its working temperature, %.
    double WarmupPercent = 0;
    // HeaterCal: the controller's countdown.
    int32_t Countdown = 0;
    // O2Percent: oxygen in the gas, %.
    double O2Percent = 0;

    bool IsValid() const { return State == TWidebandState::Valid; }
};
Q_DECLARE_METATYPE(TWidebandReading)

// The monotonic clock readings are stamped with; ECU samples stamped from it line up.
int64_t WidebandClockMs();

// The protocols the tuner reads.
enum class TWidebandProtocol {
    Innovate, // the serial chain of LC-1/LC-2/LM-2 controllers: 19200 8N1, binary packets
    Text,     // one reading per text line: 9600 8N1 typical
};

// "innovate", "text"; false for any other name.
bool WidebandProtocolFromName(const QString& Name, TWidebandProtocol& Out);
QString WidebandProtocolName(TWidebandProtocol Protocol);
// The line speed a controller of the protocol sends at by default.
int32_t WidebandDefaultSpeed(TWidebandProtocol Protocol);
