#include "FakeUserDialogs.h"
#include "MainFlowProbe.h"
#include "UFormCtpMap.h"
#include "UFormDiagStatus.h"
#include "UFormMain.h"
#include "UFormRT.h"
#include "UFormSettings.h"
#include "UGridWidget.h"
#include "UTunerWindows.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// The main window in a program folder of its own, started as the program starts it.
class MainWindowsTest : public ::testing::Test {
protected:
    QTemporaryDir Home;
    TFakeUserDialogs User;
    std::unique_ptr<TFMain> Main;

    void SetUp() override {
        ASSERT_TRUE(Home.isValid());
        qputenv("ORVALIS_HOME", Home.path().toUtf8());
        auto settings = std::make_unique<TObjSettings>(QString(), false);
        settings->Pathes.SessionDir = Home.filePath(QStringLiteral("sessions")) + u'/';
        settings->Pathes.LogDir = Home.filePath(QStringLiteral("logs")) + u'/';
        QDir().mkpath(settings->Pathes.SessionDir);
        QDir().mkpath(settings->Pathes.LogDir);
        Main = std::make_unique<TFMain>(TMainFlowMaker(std::move(settings)), User);
        Main->Startup();
    }
    void TearDown() override {
        Main.reset();
        qunsetenv("ORVALIS_HOME");
    }
    TTunerWindows& Windows() { return *Main->SmallWindows(); }
};
} // namespace

TEST_F(MainWindowsTest, WindowsAreMadeOnceInTheirOrder) {
    QStringList names;
    for (QDialog* d : Main->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        names << d->objectName();
    EXPECT_EQ(names,
              (QStringList{"FAbout", "FSettings", "FRT", "FExport", "FDiagStatus", "FCtpMap"}));
}

TEST_F(MainWindowsTest, MenuLinkGridAndStatusBarOpenTheirWindows) {
    // "Опции" while the link runs: the first visible page is "Обучение"; shown modally.
    Main->Flow().DiagnosticRunningChanged(true);
    EXPECT_FALSE(Windows().Settings()->PageShown(TSettingsPage::ComPort));
    TSettingsPage shown = TSettingsPage::Debug;
    QTimer::singleShot(0, Main.get(), [&] {
        shown = Windows().Settings()->CurrentPage();
        Windows().Settings()->reject();
    });
    Main->OptionsAction()->trigger();
    EXPECT_EQ(shown, TSettingsPage::Study);
    Main->Flow().DiagnosticRunningChanged(false);
    EXPECT_TRUE(Windows().Settings()->PageShown(TSettingsPage::ComPort));

    // "Просмотр РТ" for the selected cell (column 3, row 2 in grid coordinates).
    Main->Grid()->SelectCell(3, 2);
    Main->ViewRtAction()->trigger();
    TFRT* rt = Windows().PointView();
    EXPECT_TRUE(rt->isVisible());
    EXPECT_EQ(rt->Model().PointViewRtNum, 18);
    const TObjCtpProgram& model = Inside(Main->Flow()).State.GetActiveCtpProgram();
    EXPECT_EQ(rt->RpmValue->text(), QString::number(model.ValueRPM[1]));
    EXPECT_EQ(rt->DrosValue->text(), QString::number(model.ValueDros[2]) + u'%');

    // A double click on the status bar: the status log as it is now.
    Inside(Main->Flow()).Diagnostic.LogSession =
        QStringList{QStringLiteral("Подключение"), QStringLiteral("Ошибка")};
    const QPoint at(5, 5);
    QMouseEvent click(QEvent::MouseButtonDblClick, at, Main->StatusPanel(0)->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Main->StatusPanel(0), &click);
    TFDiagStatus* status = Windows().DiagStatus();
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->List->count(), 2);
    EXPECT_GT(status->HorizontalExtent(), 2);
}

TEST_F(MainWindowsTest, TheMainWindowStaysOpenWhileAnImportRuns) {
    Main->show();
    bool closed = true;
    bool busy = false;
    // While the import's file dialog is open, the import runs: closing is refused.
    User.WhileFileDialog = [&] {
        busy = Windows().Busy();
        closed = Main->close();
    };
    Main->ImportAction()->trigger();
    EXPECT_TRUE(busy);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(Main->isVisible());
    EXPECT_FALSE(Windows().Busy());
}

// A block is selected by dragging or by Shift+click; the grid's menu then offers it. "Правка"
// takes Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z.
TEST_F(MainWindowsTest, GridBlocksByDragAndShiftClickAndUndoKeys) {
    Main->resize(1040, 700);
    Main->show();
    QApplication::processEvents();
    TGridWidget* grid = Main->Grid();
    const auto mouse = [grid](QEvent::Type type, int c, int r, Qt::MouseButtons buttons,
                              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPointF at = grid->CellRect(c, r).center();
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, grid->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(grid, &e);
    };
    mouse(QEvent::MouseButtonPress, 2, 2, Qt::LeftButton);
    mouse(QEvent::MouseMove, 4, 3, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, 4, 3, Qt::NoButton);
    EXPECT_EQ(grid->SelectedBlock(), QRect(QPoint(2, 2), QPoint(4, 3)));
    EXPECT_EQ(Main->Flow().Edit().CellMenu().Points.size(), 6u);

    mouse(QEvent::MouseButtonPress, 7, 7, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, 7, 7, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, 8, 9, Qt::LeftButton, Qt::ShiftModifier);
    mouse(QEvent::MouseButtonRelease, 8, 9, Qt::NoButton, Qt::ShiftModifier);
    const TCellMenu menu = Main->Flow().Edit().CellMenu();
    EXPECT_EQ(menu.Points.size(), 6u);
    EXPECT_EQ(menu.LockCaption, QStringLiteral("Заблокировать выбранные РТ"));
    Main->Flow().Edit().SetLocked(menu);
    EXPECT_EQ(Inside(Main->Flow()).State.GetLocks().count(), 6u);

    EXPECT_EQ(Main->UndoAction()->text(), QStringLiteral("Отменить: блокировка РТ"));
    EXPECT_EQ(Main->UndoAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(Main->RedoAction()->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
    EXPECT_FALSE(Main->RedoAction()->isEnabled());
    Main->UndoAction()->trigger();
    EXPECT_EQ(Inside(Main->Flow()).State.GetLocks().count(), 0u);
    EXPECT_FALSE(Main->UndoAction()->isEnabled());
    EXPECT_EQ(Main->RedoAction()->text(), QStringLiteral("Повторить: блокировка РТ"));
    Main->RedoAction()->trigger();
    EXPECT_EQ(Inside(Main->Flow()).State.GetLocks().count(), 6u);
}
