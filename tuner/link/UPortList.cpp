#include "UPortList.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

QString PortText(const TPortInfo& Port) {
    QStringList details;
    if (!Port.Manufacturer.isEmpty()) details << Port.Manufacturer;
    if (Port.HasUsbId)
        details << QStringLiteral("%1:%2")
                       .arg(Port.VendorId, 4, 16, QLatin1Char('0'))
                       .arg(Port.ProductId, 4, 16, QLatin1Char('0'));
    if (!Port.SerialNumber.isEmpty()) details << QStringLiteral("№ ") + Port.SerialNumber;
    QString text = Port.Device;
    if (!Port.Description.isEmpty()) text += QStringLiteral(" — ") + Port.Description;
    if (!details.isEmpty())
        text += QStringLiteral(" (") + details.join(QStringLiteral(", ")) + u')';
    return text;
}

QString LegacyPortName(const QString& Device) {
#ifdef Q_OS_WIN
    Q_UNUSED(Device);
    return QString();
#else
    static const QRegularExpression legacy(QStringLiteral("^/dev/ttyS(\\d{1,5})$"));
    const auto m = legacy.match(Device);
    if (!m.hasMatch()) return QString();
    return QStringLiteral("COM %1").arg(m.captured(1).toInt() + 1);
#endif
}

QString PortEntryText(const TPortInfo& Port) {
    const QString legacy = LegacyPortName(Port.Device);
    return legacy.isEmpty() ? PortText(Port) : legacy + QStringLiteral(" — ") + PortText(Port);
}

std::vector<TPortInfo> ListedPorts(const std::vector<TPortInfo>& Found, const QString& Named) {
    std::vector<TPortInfo> listed;
    for (const TPortInfo& p : Found)
        if (!p.Device.isEmpty() && (!p.NoHardware || p.Device == Named)) listed.push_back(p);
    std::stable_partition(listed.begin(), listed.end(),
                          [](const TPortInfo& p) { return p.HasUsbId; });
    return listed;
}
