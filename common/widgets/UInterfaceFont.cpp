#include "UInterfaceFont.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>

namespace {
const QString kFamily = QStringLiteral("Tahoma");
constexpr const char* kFolders[] = {"/usr/share/wine/fonts", "/usr/share/fonts/truetype/wine",
                                    nullptr};

// Only the regular face: the packaged bold face has the regular's thin strokes and merely wider
// spacing, so at 8-12 pt it looks no heavier. Without it Qt emboldens the regular outlines, and
// bold text (the active view's button, headers, the status line) stands out as it should.
bool RegisterBundledTahoma() {
    for (const char* const* dir = kFolders; *dir; ++dir) {
        const QString path = QString::fromLatin1(*dir) + QStringLiteral("/tahoma.ttf");
        if (QFileInfo::exists(path) && QFontDatabase::addApplicationFont(path) >= 0) return true;
    }
    return false;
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
