#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// What the system knows of one serial device.
struct TPortInfo {
    QString Device; // the path (Linux) or name (Windows) that opens it
    QString Description;
    QString Manufacturer;
    QString SerialNumber;
    bool HasUsbId = false;
    uint16_t VendorId = 0;
    uint16_t ProductId = 0;
    // A legacy serial port that the system keeps a name for with no hardware behind it.
    bool NoHardware = false;
};

// "/dev/ttyUSB0 — FT232R USB UART (FTDI, 0403:6001, № A50285BI)"; the bare device when the
// system knows nothing more.
QString PortText(const TPortInfo& Port);

// "COM n" for the legacy serial port the tuner's port number n stands for (/dev/ttyS(n-1) on
// Linux); empty for any other device and on Windows, where the device is named so already.
QString LegacyPortName(const QString& Device);
// The port list's text: PortText, after "COM n — " where the device is a legacy port.
QString PortEntryText(const TPortInfo& Port);

// The ports worth offering: USB adapters first, then the rest in the system's order; legacy
// ports without hardware are left out unless Named is one of them.
std::vector<TPortInfo> ListedPorts(const std::vector<TPortInfo>& Found, const QString& Named);
