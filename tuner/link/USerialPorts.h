#pragma once

#include "UPortList.h"

#include <QString>
#include <vector>

// The serial devices the system reports now, with what it knows of each.
std::vector<TPortInfo> FindSerialPorts();

// Whether the device is a serial port of the old kind whose driver found no chip behind it
// (on Linux its port type under SysRoot/class/tty/ reads 0). Such names exist on almost
// every PC and lead nowhere.
bool SerialPortWithoutHardware(const QString& Device,
                               const QString& SysRoot = QStringLiteral("/sys"));
