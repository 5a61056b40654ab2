// The map editor at its default size with real maps loaded, in the interface font: no caption,
// button, header or cell is cut short (long names may end in "…" with the whole name as hint).
#include "TestSupport.h"
#include "TextFits.h"
#include "UFromMain.h"
#include "UMapEditorUi.h"

#include <QApplication>
#include <QDir>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {
class NoDialogs : public TMapEditorUi {
public:
    QString AskOpenFile(QWidget*, const TFileDialogOptions&) override { return {}; }
    QString AskSaveFile(QWidget*, const TFileDialogOptions&) override { return {}; }
    void ShowMessage(QWidget*, const QString& text) override { Messages << text; }
    void OpenUrl(const QUrl&) override {}
    QStringList Messages;
};
} // namespace

TEST(TextFits, MapEditorWithRealMaps) {
    ORVALIS_REQUIRE_REALDATA();
    const QDir maps(RealDataDir() + QStringLiteral("/maps"));
    for (const QString& name : maps.entryList({QStringLiteral("*.ini")}, QDir::Files)) {
        NoDialogs ui;
        TFMain window(ui);
        window.setObjectName(name);
        window.show();
        QApplication::processEvents();
        window.ImportIniFile(maps.filePath(name));
        ASSERT_TRUE(ui.Messages.isEmpty()) << ui.Messages.join(u'\n').toStdString();
        ASSERT_GT(window.Grid->rowCount(), 10);
        QApplication::processEvents();
        const QStringList cut = FindCutTexts(window, true);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    }
}
