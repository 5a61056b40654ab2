#include "UComLog.h"

#include "TextCodec.h"
#include "UFuncHex.h"

#include <QFile>

QString ComLogLine(const QString& Caption, const uint8_t* Bytes, int Count) {
    QString line = Caption + QStringLiteral(": ");
    line.reserve(line.size() + Count * 3);
    for (int i = 0; i < Count; ++i) {
        line += ByteToHex(Bytes[i]);
        line += u' ';
    }
    return line;
}

void ComLogAppend(const QString& FilePath, const QString& Caption, const uint8_t* Bytes,
                  int Count) {
    QFile file(FilePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    QString text = ComLogLine(Caption, Bytes, Count) + QStringLiteral("\r\n");
    if (Caption != QStringLiteral("Запрос")) text += QStringLiteral("\r\n");
    file.write(EncodeText(text));
}
