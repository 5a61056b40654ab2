#include "UTextInput.h"

#include "IniFile.h"
#include "TextCodec.h"

#include <QFileInfo>

bool LoadIniInput(const QString& path, TIniFile& ini, QString* error) {
    ini = TIniFile();
    if (!QFileInfo::exists(path)) return true;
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
