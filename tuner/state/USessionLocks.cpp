#include "USessionLocks.h"

#include <QStringList>

namespace {
const QString kPointsKey = QStringLiteral("Points");

bool Fail(QString* Error, const QString& Why) {
    if (Error)
        *Error =
            QStringLiteral("Раздел [") + kRtLocksSection + QStringLiteral("] поврежден: ") + Why;
    return false;
}
} // namespace

void WriteRtLocks(TIniFile& Ini, const TRtLocks& Locks) {
    Ini.EraseSection(kRtLocksSection);
    if (Locks.none()) return;
    QStringList numbers;
    for (size_t n = 0; n < Locks.size(); ++n)
        if (Locks[n]) numbers << QString::number(n);
    Ini.WriteString(kRtLocksSection, kPointsKey, numbers.join(u','));
}

bool ReadRtLocks(const TIniFile& Ini, TRtLocks* Locks, QString* Error) {
    if (Locks) Locks->reset();
    if (!Ini.SectionExists(kRtLocksSection)) return true;
    for (const QString& key : Ini.KeyNames(kRtLocksSection))
        if (key.compare(kPointsKey, Qt::CaseInsensitive) != 0)
            return Fail(Error, QStringLiteral("неизвестный ключ \"") + key + u'"');
    TRtLocks read;
    const QString text = Ini.ReadString(kRtLocksSection, kPointsKey, QString()).trimmed();
    if (!text.isEmpty())
        for (const QString& part : text.split(u',')) {
            bool ok = false;
            const int n = part.trimmed().toInt(&ok, 10);
            if (!ok)
                return Fail(Error, QStringLiteral("\"") + part.trimmed() +
                                       QStringLiteral("\" не номер точки"));
            if (n < 0 || n >= kRtCount)
                return Fail(Error, QStringLiteral("нет точки с номером ") + QString::number(n));
            read.set(static_cast<size_t>(n));
        }
    if (Locks) *Locks = read;
    return true;
}
