#include "UProgramInfo.h"

#include <QtGlobal>
#include <algorithm>

QString ProgramTitle() {
    return QLatin1String(ProgramName) + u' ' + QLatin1String(ProgramVersion) +
           QStringLiteral(" (") + QLatin1String(ProgramDate) + u')';
}

QString AboutQtLine() {
    return QStringLiteral("Qt ") + QLatin1String(qVersion());
}

int StatusLogExtent(const QStringList& Lines, const std::function<int(const QString&)>& Measure) {
    int widest = 0;
    for (const QString& line : Lines)
        widest = std::max(widest, Measure(line));
    return widest + 2;
}
