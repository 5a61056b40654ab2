#include "RegionalFormat.h"

#include <QLocale>

namespace {
TRegionalFormat& Current() {
    static TRegionalFormat format = TRegionalFormat::FromSystem();
    return format;
}
} // namespace

TRegionalFormat TRegionalFormat::Russian() {
    return TRegionalFormat{u',', QStringLiteral("dd.MM.yyyy"), QStringLiteral("HH:mm:ss")};
}

TRegionalFormat TRegionalFormat::English() {
    return TRegionalFormat{u'.', QStringLiteral("MM/dd/yyyy"), QStringLiteral("HH:mm:ss")};
}

TRegionalFormat TRegionalFormat::FromSystem() {
    const QLocale system = QLocale::system();
    TRegionalFormat f;
    const QString sep = system.decimalPoint();
    f.DecimalSeparator = sep.isEmpty() ? QChar(u'.') : sep.front();
    f.ShortDateFormat = system.dateFormat(QLocale::ShortFormat);
    f.LongTimeFormat = system.timeFormat(QLocale::LongFormat);
    // The long format may name the time zone ("t"); the status texts want only the clock.
    f.LongTimeFormat.remove(QLatin1Char('t'));
    f.LongTimeFormat = f.LongTimeFormat.trimmed();
    // A short date with a two-digit year is ambiguous in logs; widen it.
    if (!f.ShortDateFormat.contains(QStringLiteral("yyyy")))
        f.ShortDateFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return f;
}

const TRegionalFormat& Regional() {
    return Current();
}

void SetRegional(const TRegionalFormat& format) {
    Current() = format;
}
