#include "USerialPorts.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

std::vector<TPortInfo> FindSerialPorts() {
    std::vector<TPortInfo> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        TPortInfo p;
        p.Device = info.systemLocation();
        p.Description = info.description();
        p.Manufacturer = info.manufacturer();
        p.SerialNumber = info.serialNumber();
        p.HasUsbId = info.hasVendorIdentifier() && info.hasProductIdentifier();
        p.VendorId = info.vendorIdentifier();
        p.ProductId = info.productIdentifier();
        p.NoHardware = SerialPortWithoutHardware(p.Device);
        ports.push_back(p);
    }
    return ports;
}

bool SerialPortWithoutHardware(const QString& Device, const QString& SysRoot) {
#ifdef Q_OS_LINUX
    QFile type(SysRoot + QStringLiteral("/class/tty/") + QFileInfo(Device).fileName() +
               QStringLiteral("/type"));
    // USB adapters and pseudo-terminals have no such file: only the old ports' driver
    // writes it.
    if (!type.open(QIODevice::ReadOnly)) return false;
    return type.readAll().trimmed() == "0";
#else
    Q_UNUSED(Device);
    Q_UNUSED(SysRoot);
    return false;
#endif
}
