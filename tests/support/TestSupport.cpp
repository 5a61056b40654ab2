#include "TestSupport.h"

#include <QDir>
#include <QFile>

QString RealDataDir() {
    for (const QString& candidate :
         {qEnvironmentVariable("ORVALIS_REALDATA"), QStringLiteral(ORVALIS_REALDATA_DEFAULT),
          QStringLiteral("/work/shared/realdata")}) {
        if (!candidate.isEmpty() && QDir(candidate).exists(QStringLiteral("firmware")))
            return QDir(candidate).absolutePath() + u'/';
    }
    return QString();
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes) == bytes.size();
}
