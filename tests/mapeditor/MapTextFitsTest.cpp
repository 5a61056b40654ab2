// The map editor at its default size with real maps loaded, in the interface font: no caption,
// button, header or cell is cut short (long names may end in "…" with the whole name as hint),
// and no column is wider than its documented width unless a text in it needs the room.
#include "FakeUserDialogs.h"
#include "MapTestSupport.h"
#include "TestSupport.h"
#include "TextFits.h"
#include "UFromMain.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

namespace {
// Columns wider than both their documented width and their widest text (header or cell, with
// a few pixels for the cell's margins).
QStringList StretchedColumns(const TFMain& window) {
    static const int documented[] = {250, 30, 60, 60, 60, 40, 40, 40, 40, 40, 64};
    constexpr int kMargins = 12;
    const QTableView& grid = *window.Grid;
    const QAbstractItemModel& model = *grid.model();
    const QFontMetrics cells(grid.font());
    const QFontMetrics headers(grid.horizontalHeader()->font());
    QStringList out;
    for (int c = 0; c < model.columnCount(); ++c) {
        int widest = headers.horizontalAdvance(model.headerData(c, Qt::Horizontal).toString());
        for (int r = 0; r < model.rowCount(); ++r)
            widest = std::max(widest, cells.horizontalAdvance(model.index(r, c).data().toString()));
        const int allowed = std::max(documented[c], widest + kMargins);
        if (grid.columnWidth(c) > allowed)
            out << QStringLiteral("%1: column %2 is %3 px, its texts need %4, documented %5")
                       .arg(window.objectName())
                       .arg(c)
                       .arg(grid.columnWidth(c))
                       .arg(widest + kMargins)
                       .arg(documented[c]);
    }
    return out;
}
} // namespace

TEST(TextFits, MapEditorColumnsGrowOnlyForTheirTexts) {
    TFakeUserDialogs user;
    TFMain window(user);
    window.setObjectName(QStringLiteral("empty"));
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(StretchedColumns(window).isEmpty());
    EXPECT_EQ(window.Grid->columnWidth(0), 250);

    window.setObjectName(QStringLiteral("fixture"));
    window.Flow().ImportIniFile(MapFixture(QStringLiteral("map_cp1251.ini")));
    QApplication::processEvents();
    ASSERT_EQ(window.Grid->model()->rowCount(), 6);
    const QStringList wide = StretchedColumns(window);
    EXPECT_TRUE(wide.isEmpty()) << wide.join(u'\n').toStdString();
    const QStringList cut = FindCutTexts(window, true);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

TEST(TextFits, MapEditorWithRealMaps) {
    ORVALIS_REQUIRE_REALDATA();
    const QDir maps(RealDataDir() + QStringLiteral("/maps"));
    for (const QString& name : maps.entryList({QStringLiteral("*.ini")}, QDir::Files)) {
        TFakeUserDialogs user;
        TFMain window(user);
        const QStringList& messages = user.Messages;
        window.setObjectName(name);
        window.show();
        QApplication::processEvents();
        window.Flow().ImportIniFile(maps.filePath(name));
        ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        ASSERT_GT(window.Grid->model()->rowCount(), 10);
        QApplication::processEvents();
        const QStringList cut = FindCutTexts(window, true);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
        const QStringList wide = StretchedColumns(window);
        EXPECT_TRUE(wide.isEmpty()) << wide.join(u'\n').toStdString();
    }
}
