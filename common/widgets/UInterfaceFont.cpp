#include "UInterfaceFont.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>

namespace {
const QString kFamily = QStringLiteral("Tahoma");
constexpr const char* kFolders[] = {"/usr/share/wine/fonts", "/usr/share/fonts/truetype/wine",
                                    nullptr};

bool RegisterBundledTahoma() {
    bool any = false;
    for (const char* const* dir = kFolders; *dir; ++dir)
        for (const char* file : {"tahoma.ttf", "tahomabd.ttf"}) {
            const QString path = QString::fromLatin1(*dir) + u'/' + QLatin1String(file);
            if (QFileInfo::exists(path) && QFontDatabase::addApplicationFont(path) >= 0) any = true;
        }
    return any;
}
} // namespace

bool UseInterfaceFont() {
    if (!QFontDatabase::families().contains(kFamily)) RegisterBundledTahoma();
    if (!QFontDatabase::families().contains(kFamily)) return false;
    QFont font(kFamily);
    font.setPointSize(8);
    QApplication::setFont(font);
    return true;
}
