#include "FakeUserDialogs.h"
#include "MapTestSupport.h"

#include "TestSupport.h"
#include "UFromMain.h"
#include "UHintFilter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {
// A program folder of its own for every window, so nothing touches the real home; the dialogs
// are answered here.
class MapWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Home.isValid());
        qputenv("ORVALIS_HOME", Home.path().toUtf8());
        AppDir = QDir(Home.path()).absolutePath() + u'/';
        Window = std::make_unique<TFMain>(User);
    }
    void TearDown() override {
        Window.reset();
        qunsetenv("ORVALIS_HOME");
    }

    QAbstractItemModel& Model() { return *Window->Grid->model(); }
    QString Cell(int row, int column) { return Model().index(row, column).data().toString(); }
    QStringList Names() {
        QStringList names;
        for (int r = 0; r < Model().rowCount(); ++r)
            names << Cell(r, 0);
        return names;
    }
    void Click(Qt::MouseButton button, QPoint pos) {
        QWidget* viewport = Window->Grid->viewport();
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos),
                            QPointF(viewport->mapToGlobal(pos)), button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
    }
    void ImportIniFixture() {
        const QString path = Home.filePath(QStringLiteral("ctp.map.ini"));
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(MapFixture(QStringLiteral("map_cp1251.ini")), path));
        User.OpenAnswers.push_back(path);
        Window->ButtonLoadIni->click();
    }

    QTemporaryDir Home;
    QString AppDir;
    TFakeUserDialogs User; // the open dialogs' answers, in order; none left = cancel
    const std::vector<TFileDialogRequest>& Dialogs = User.Dialogs;
    const QStringList& Messages = User.Messages;
    const std::vector<QUrl>& Urls = User.Links;
    std::unique_ptr<TFMain> Window;
};

const QString kCaption = QStringLiteral("Orvalis MapEditor v3.0 public edition");
} // namespace

TEST_F(MapWindow, StartsWithHeadersWidthsButtonsAndAnEmptyEntryRow) {
    TFMain& w = *Window;
    EXPECT_EQ(w.windowTitle(), kCaption);
    EXPECT_EQ(Model().rowCount(), 1) << "the header is the table's header; one entry row";
    ASSERT_EQ(Model().columnCount(), 11);
    const int widths[] = {250, 30, 60, 60, 60, 40, 40, 40, 40, 40, 64};
    const QStringList headers = {"Имя",   "Id",  "IdCtp", "Тип Табл.", "Тип Тарир.", "Адрес",
                                 "Длина", "Шаг", "Смещ.", "Делит.",    "Мульпликат."};
    for (int c = 0; c < 11; ++c) {
        EXPECT_EQ(Model().headerData(c, Qt::Horizontal).toString(), headers[c]);
        EXPECT_EQ(w.Grid->columnWidth(c), widths[c]) << c;
    }
    const struct {
        QPushButton* Button;
        const char* Caption;
        const char16_t* Hint;
    } buttons[] = {
        {w.ButtonLoadOvm, "Load OVM", u"Загрузить карту Orvalis"},
        {w.ButtonLoadIni, "Load INI", u"Загрузить экспортированную карту CTP"},
        {w.ButtonLoadXml, "Load XML", u"Загрузить карту CTP преобразованную в формат XML"},
        {w.ButtonSaveOvm, "Save OVM", u"Сохранить карту в формат Orvalis"},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.Button->text(), QLatin1String(b.Caption));
        EXPECT_EQ(b.Button->toolTip(), QString::fromUtf16(b.Hint));
    }
    EXPECT_TRUE(w.ButtonLoadOvm->isDefault());
    // Enter on the grid, not editing, presses the default button.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w.Grid, &enter);
    ASSERT_EQ(Dialogs.size(), 1);
    EXPECT_EQ(Dialogs[0].Title, QStringLiteral("Загрузить карту Orvalis..."));
    // A focused button takes Enter itself.
    w.show();
    w.activateWindow();
    w.ButtonLoadIni->setFocus();
    QApplication::sendEvent(w.ButtonLoadIni, &enter);
    ASSERT_EQ(Dialogs.size(), 2);
    EXPECT_EQ(Dialogs[1].Title, QStringLiteral("Загрузить экспортированную карту CTP..."));
    EXPECT_EQ(w.LabelDescription->text(),
              QStringLiteral("Программа предназначенна для редактирования карт прошивок "
                             "специального формата *.ovm программы Orvalis."));
    EXPECT_EQ(w.ActionDelete->text(), QStringLiteral("Удалить калибровку"));
    EXPECT_EQ(w.ActionAdd->text(), QStringLiteral("Добавить калибровку"));
    for (const QString& folder :
         {w.Flow().AppSettings.Pathes.OpenXml, w.Flow().AppSettings.Pathes.OpenIni,
          w.Flow().AppSettings.Pathes.OpenCalibr, w.Flow().AppSettings.Pathes.SaveCalibr})
        EXPECT_EQ(folder, AppDir);

    // The credit line's link opens the project's README.
    EXPECT_TRUE(w.LabelAuthor->text().contains(QStringLiteral("<b>Orvalis</b>")));
    const QString link = w.LabelLink->text();
    const qsizetype start = link.indexOf(QStringLiteral("href=\"")) + 6;
    emit w.LabelLink->linkActivated(link.mid(start, link.indexOf(u'"', start) - start));
    ASSERT_EQ(Urls.size(), 1);
    EXPECT_TRUE(Urls[0].isLocalFile());
    EXPECT_TRUE(Urls[0].toLocalFile().endsWith(QStringLiteral("README.md")));
}

// The window draws the flow's map and forwards the buttons, the menu and the close.
TEST_F(MapWindow, ButtonsMenuAndCloseGoToTheFlowAndTheGridShowsItsMap) {
    ImportIniFixture();
    EXPECT_EQ(Window->windowTitle(), kCaption + QStringLiteral(" [ctp.map]"));
    ASSERT_EQ(Model().rowCount(), 6);
    EXPECT_EQ(Cell(1, 0), QStringLiteral("Поправка циклового наполнения ДМРВ"));

    // Typing into a cell changes the map the flow saves.
    ASSERT_TRUE(Model().setData(Model().index(0, 0), QStringLiteral("Набрано_вручную")));
    EXPECT_EQ(Window->Flow().Grid().List().Items[0].Name, QStringLiteral("Набрано_вручную"));

    QTableView* grid = Window->Grid;
    grid->setCurrentIndex(Model().index(5, 3));
    Window->ActionDelete->trigger();
    EXPECT_EQ(Model().rowCount(), 6) << "the entry row is never deleted";

    Window->ActionAdd->trigger();
    EXPECT_EQ(Model().rowCount(), 7);
    grid->setCurrentIndex(Model().index(1, 2));
    Window->ActionDelete->trigger();
    EXPECT_EQ(Model().rowCount(), 6);
    EXPECT_EQ(Names(),
              (QStringList{"Набрано_вручную", "УОЗ для экономичного режима", "Шаг квантования GBC",
                           "Температура включения вентилятора", "", ""}));
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(grid->currentIndex().column(), 2);

    // Two blank rows share the Id -1: the flow's message is the window's message box.
    Window->ActionAdd->trigger();
    Window->ButtonSaveOvm->click();
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].contains(QStringLiteral("одинаковым Id (-1).")));

    ASSERT_TRUE(QDir(Home.path()).mkdir(QStringLiteral("configs")));
    TFMain next(User);
    next.Flow().AppSettings.Pathes.OpenXml = QStringLiteral("/xml/");
    next.close();
    EXPECT_TRUE(
        ReadBytes(AppDir + QStringLiteral("configs/config_me.ini")).contains("OpenXml=/xml/\r\n"));
}

TEST_F(MapWindow, MouseReleaseSelectsTheCellAndTheRightButtonShowsTheMenu) {
    ImportIniFixture();
    QTableView* grid = Window->Grid;
    Window->show();
    const QPoint cell = grid->visualRect(grid->model()->index(2, 4)).center();

    Click(Qt::LeftButton, cell);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(grid->currentIndex().column(), 4);
    EXPECT_FALSE(Window->GridMenu->isVisible());

    const QPoint other = grid->visualRect(grid->model()->index(3, 1)).center();
    Click(Qt::RightButton, other);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    EXPECT_TRUE(Window->GridMenu->isVisible());
    Window->GridMenu->hide();

    // Below the last row: no cell, but the menu still comes.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    Click(Qt::RightButton, QPoint(5, grid->viewport()->height() - 3));
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_TRUE(Window->GridMenu->isVisible());
    Window->GridMenu->hide();

    // The header is not part of the grid's cells: no selection, no menu.
    QHeaderView* header = grid->horizontalHeader();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 5),
                        QPointF(header->mapToGlobal(QPoint(10, 5))), Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &release);
    EXPECT_FALSE(Window->GridMenu->isVisible());
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(MapWindow, RendersOffscreen) {
    ImportIniFixture();
    Window->show();
    const QPixmap shot = Window->grab();
    EXPECT_EQ(shot.size(), QSize(794, 442) * shot.devicePixelRatio());
    const QString folder = qEnvironmentVariable("ORVALIS_GRAB_DIR");
    if (!folder.isEmpty()) {
        shot.save(folder + QStringLiteral("/orvamap.png"));
        Window->GridMenu->popup(Window->mapToGlobal(QPoint(100, 100)));
        Window->GridMenu->grab().save(folder + QStringLiteral("/orvamap-menu.png"));
        Window->GridMenu->hide();
    }
}

TEST(HintFilter, HashInAHintBecomesALineBreak) {
    THintFilter filter;
    QPushButton button;
    button.setToolTip(QStringLiteral("первая#вторая"));
    button.show();
    QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), button.mapToGlobal(QPoint(1, 1)));
    EXPECT_TRUE(filter.eventFilter(&button, &help));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("первая\nвторая"));
    QToolTip::hideText();

    // Every hint stays its display time, with or without a line break.
    button.setToolTip(QStringLiteral("plain"));
    EXPECT_TRUE(filter.eventFilter(&button, &help));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("plain"));
    QToolTip::hideText();
    filter.DisplayMs = 0;
    EXPECT_FALSE(filter.eventFilter(&button, &help)) << "no display time: Qt's own way";
}
