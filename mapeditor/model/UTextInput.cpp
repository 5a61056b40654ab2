#include "UTextInput.h"

#include "IniFile.h"
#include "TextCodec.h"

#include <QFileInfo>

QString TooLargeReason(qint64 size) {
    return QStringLiteral("файл слишком велик: %1 МБ").arg(size / (1024 * 1024));
}

bool LoadIniInput(const QString& path, TIniFile& ini, QString* error) {
    ini = TIniFile();
    const QFileInfo info(path);
    if (!info.exists()) return true;
    if (info.isFile() && info.size() > kMaxIniInputBytes) {
        if (error) *error = TooLargeReason(info.size());
        return false;
    }
    QString text;
    QString reason;
    if (!ReadTextFile(path, text, &reason)) {
        if (error) *error = reason;
        return false;
    }
    // A text file never holds NUL characters; binary data would only yield a confusing result.
    if (text.contains(QChar(0))) {
        if (error) *error = QStringLiteral("файл не текстовый");
        return false;
    }
    ini.LoadFromText(text);
    return true;
}
