#pragma once

#include <QChar>
#include <QString>

// The process-wide regional settings: decimal separator and the short date and long time
// formats (QDateTime format strings). Filled from the system at start; tests set it explicitly.
struct TRegionalFormat {
    QChar DecimalSeparator = u',';
    QString ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");

    static TRegionalFormat Russian();
    static TRegionalFormat English();
    static TRegionalFormat FromSystem();
};

const TRegionalFormat& Regional();
void SetRegional(const TRegionalFormat& format);
