// Every window of the tuner at its default size, in the interface font: no caption, label,
// check box, button, tab or header is cut short.
#include "FakeUserDialogs.h"
#include "MainFlowProbe.h"
#include "TextFits.h"
#include "UFormAbout.h"
#include "UFormCtpMap.h"
#include "UFormDiagStatus.h"
#include "UFormMain.h"
#include "UFormRT.h"
#include "UFormSettings.h"
#include "UFromExport.h"
#include "UGridWidget.h"
#include "UHintFilter.h"
#include "ULayoutRules.h"
#include "UStudyPanelWidget.h"
#include "UTunerWindows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {
void Settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

QStringList Check(QWidget& w, bool cells = false) {
    w.show();
    Settle();
    QStringList found = FindCutTexts(w, cells);
    for (QString& line : found)
        line.prepend(w.objectName() + QStringLiteral(": "));
    return found;
}
} // namespace

TEST(TextFits, TheInterfaceFontIsTahoma) {
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(QApplication::font().pointSize(), 8);
}

// Bold text is visibly heavier than regular at the sizes the windows use, not merely wider.
TEST(TextFits, BoldIsHeavier) {
    const QString text = QStringLiteral("Текущая точка ЗАПИСЬ НЕТ ПОПАДАНИЯ 0123456789");
    const auto ink = [&](const QFont& font) {
        QImage image(800, 60, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(4, 40, text);
        painter.end();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    for (int size = 8; size <= 12; ++size) {
        QFont regular = QApplication::font();
        regular.setPointSize(size);
        QFont bold = regular;
        bold.setBold(true);
        const int light = ink(regular);
        const int heavy = ink(bold);
        EXPECT_GE(heavy, 1.25 * light) << size << " pt: bold " << heavy << ", regular " << light;
    }
}

namespace {
// Settings of a first start at the designed size, with the sessions and logs in Home.
std::unique_ptr<TObjSettings> WindowSettings(const QTemporaryDir& Home) {
    auto settings = std::make_unique<TObjSettings>(QString(), false, QRect(0, 0, 784, 582));
    settings->Pathes.SessionDir = Home.filePath(QStringLiteral("sessions")) + u'/';
    settings->Pathes.LogDir = Home.filePath(QStringLiteral("logs")) + u'/';
    QDir().mkpath(settings->Pathes.SessionDir);
    QDir().mkpath(settings->Pathes.LogDir);
    return settings;
}

// All nine learning conditions show whole, with no scroll bar on their panel.
void ExpectAllConditionsShown(TFMain& Main) {
    TStudyPanelWidget& study = *Main.StudyPanel();
    EXPECT_FALSE(study.verticalScrollBar()->isVisible());
    for (int row = 0; row < 9; ++row) {
        const QWidget* value = study.Value(row, 0);
        const QRect shown(value->mapTo(study.viewport(), QPoint(0, 0)), value->size());
        EXPECT_TRUE(study.viewport()->rect().contains(shown))
            << study.CheckBox(row)->text().toStdString() << " at " << shown.bottom() << " in "
            << study.viewport()->height();
        // Two values of a row read as two: at least a blank of their font apart.
        if (const QLabel* second = study.Value(row, 1)) {
            const QLabel* first = study.Value(row, 0);
            const int gap = second->geometry().left() - first->geometry().left() -
                            first->fontMetrics().horizontalAdvance(first->text());
            EXPECT_GE(gap, first->fontMetrics().horizontalAdvance(u' '))
                << study.CheckBox(row)->text().toStdString();
        }
    }
}
} // namespace

TEST(TextFits, TunerWindows) {
    QTemporaryDir home;
    qputenv("ORVALIS_HOME", home.path().toUtf8());
    auto settings = WindowSettings(home);
    TFakeUserDialogs user;
    TFMain main(TMainFlowMaker(std::move(settings)), user);
    main.Startup();
    // Names and errors longer than their status panels.
    main.ShowStatusPanel(TStatusPanel::Firmware,
                         QStringLiteral("cmgt_dm_bir_olt__i205dm53_full_ramp_test.bir"));
    main.ShowStatusPanel(TStatusPanel::Session, QStringLiteral("поездка по трассе 14_05_2013"));
    main.Flow().ConnectionChanged(
        QStringLiteral("Отключенно"),
        QStringLiteral(
            "Ошибка: Ошибка подключения к ЭБУ: нет ответа на запрос StartCommunication"));

    QStringList cut = Check(main);
    // The page lays the grid out from posted events; a loaded machine may take a few rounds.
    for (int i = 0; i < 200 && main.Grid()->height() < kReadableGridHeight; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_GE(main.Grid()->height(), kReadableGridHeight);
    // The designed client area lies below the menu bar: all nine learning conditions show
    // without scrolling.
    ExpectAllConditionsShown(main);
    // Every view's numbers stay readable: none drawn below 8 pixels (F5 to F12).
    for (int key = Qt::Key_F5; key <= Qt::Key_F12; ++key) {
        for (QAction* a : main.findChildren<QAction*>())
            if (a->shortcut() == QKeySequence(key)) a->trigger();
        const QImage shot = main.Grid()->grab().toImage(); // a full paint
        ASSERT_FALSE(shot.isNull());
        EXPECT_GE(main.Grid()->SmallestTextPixels(), 8)
            << "view of F" << key - Qt::Key_F1 + 1 << " in a grid of " << main.Grid()->width()
            << " x " << main.Grid()->height() << " at window " << main.width() << " x "
            << main.height();
    }
    TTunerWindows& w = *main.SmallWindows();
    for (QWidget* window :
         std::initializer_list<QWidget*>{w.About(), w.Export(), w.DiagStatus(), w.CtpMap()}) {
        cut << Check(*window);
        window->hide();
    }
    w.PointView()->ShowPointView(18, 1000, 10);
    cut << Check(*w.PointView());
    EXPECT_EQ(w.PointView()->width(), 365); // its columns fit the documented width
    w.PointView()->hide();

    TFSettings& options = *w.Settings();
    options.show();
    auto* pages = options.findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    // The log columns' list: a column that starts in view ends in view, on its page's first
    // showing.
    auto* columns = options.findChild<QListWidget*>();
    ASSERT_NE(columns, nullptr);
    pages->setCurrentWidget(options.PageWidget(TSettingsPage::Logs));
    Settle();
    const int visible = columns->viewport()->width();
    for (int i = 0; i < columns->count(); ++i) {
        const QRect r = columns->visualItemRect(columns->item(i));
        if (r.left() < visible) {
            EXPECT_LE(r.right(), visible) << columns->item(i)->text().toStdString();
        }
    }
    for (int i = 0; i < pages->count(); ++i) {
        if (!pages->isTabVisible(i)) continue;
        pages->setCurrentIndex(i);
        cut << Check(options);
    }
    options.hide();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    qunsetenv("ORVALIS_HOME");
}

// Hints wrap at blanks to stay within 400 pixels; '#' still breaks a line.
// The demo's banner above the page takes room of its own: the window grows by it, so the
// conditions still show whole at the default size.
TEST(TextFits, DemoWindowShowsAllConditions) {
    QTemporaryDir home;
    qputenv("ORVALIS_HOME", home.path().toUtf8());
    auto settings = WindowSettings(home);
    TFakeUserDialogs user;
    TFMain main(TMainFlowMaker(std::move(settings)), user, true);
    main.Startup();
    main.show();
    for (int i = 0; i < 200 && main.Grid()->height() < kReadableGridHeight; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // The page is laid out from posted events once the window has its size.
    for (int i = 0; i < 200 && main.StudyPanel()->verticalScrollBar()->isVisible(); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ExpectAllConditionsShown(main);
}

TEST(TextFits, HintsWrapWithinTheirWidth) {
    const QFontMetrics fm(QToolTip::font());
    const int width = kHintMaxWidth - 16;
    const QString longLine =
        QStringLiteral("Стационарность оборотов и дросселя: ") +
        QStringLiteral("обороты и положение дросселя не меняются ").repeated(6);
    const struct {
        QString In;
        QStringList Lines; // empty: only checked to fit and to keep every word
    } cases[] = {
        {QStringLiteral("Коротко"), {QStringLiteral("Коротко")}},
        {QStringLiteral("Первая#Вторая"), {QStringLiteral("Первая"), QStringLiteral("Вторая")}},
        {longLine, {}},
        {QStringLiteral("Слово ") + QString(200, u'ж'),
         {QStringLiteral("Слово"), QString(200, u'ж')}},
    };
    for (const auto& c : cases) {
        const QStringList lines = WrapHint(c.In, fm, width).split(u'\n');
        if (!c.Lines.isEmpty()) {
            EXPECT_EQ(lines, c.Lines);
            continue;
        }
        EXPECT_GT(lines.size(), 1);
        for (const QString& line : lines)
            EXPECT_LE(fm.horizontalAdvance(line), width) << line.toStdString();
        EXPECT_EQ(lines.join(u' ').simplified(), c.In.simplified());
    }
}

// Every hint of the main window fits 400 pixels once wrapped, and the bar's "Старт" shows its own.
TEST(TextFits, MainWindowHints) {
    QTemporaryDir home;
    qputenv("ORVALIS_HOME", home.path().toUtf8());
    TFakeUserDialogs user;
    TFMain main(
        TMainFlowMaker(std::make_unique<TObjSettings>(QString(), false, QRect(0, 0, 784, 582))),
        user);
    main.Startup();
    main.show();
    Settle();
    const QFontMetrics fm(QToolTip::font());
    QStringList hints;
    for (const QWidget* w : main.findChildren<QWidget*>())
        hints << w->toolTip();
    for (const QAction* a : main.findChildren<QAction*>())
        hints << a->toolTip();
    for (const QString& hint : hints)
        for (const QString& line : WrapHint(hint, fm, kHintMaxWidth - 16).split(u'\n'))
            EXPECT_LE(fm.horizontalAdvance(line) + 16, kHintMaxWidth) << line.toStdString();

    THintFilter filter;
    QMenuBar* bar = main.menuBar();
    QAction* start = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == QStringLiteral("Старт")) start = a;
    ASSERT_NE(start, nullptr);
    const QPoint at = bar->actionGeometry(start).center();
    QHelpEvent help(QEvent::ToolTip, at, bar->mapToGlobal(at));
    EXPECT_TRUE(filter.eventFilter(bar, &help));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Начать сеанс диагностики "));
    QToolTip::hideText();
    qunsetenv("ORVALIS_HOME");
}

// "Правка" with the longest step names, the grid's menu for a locked block, and the lock marks in
// every view: the menu bar keeps every item in view, the marks never sit under a cell's text
// and the texts beside them stay readable.
TEST(TextFits, EditMenuAndLockMarks) {
    QTemporaryDir home;
    qputenv("ORVALIS_HOME", home.path().toUtf8());
    auto settings = WindowSettings(home);
    TFakeUserDialogs user;
    user.DryAnswer = true; // every question answered Yes
    TFMain main(TMainFlowMaker(std::move(settings)), user);
    main.Startup();
    TMainFlow& flow = main.Flow();
    // Every point learned, with the widest numbers its views show.
    for (TObjRt& rt : Inside(flow).State.GetRtList().Items) {
        TObjLogItem kept;
        kept.AdditIsSave = true;
        kept.AdditRtNum = rt.RtNum;
        kept.ItemFlowAirCycle = 678.4f;
        kept.ItemKoef = 1.987f;
        rt.AddLogItem(kept);
    }
    // Every point locked, then cleared (the locked ones too) and the clearing undone: learned
    // and locked, with the longest step name to redo.
    flow.CellSelected(0, 0);
    flow.Edit().BlockSelected(0, 0, 15, 15);
    flow.Edit().SetLocked(flow.Edit().CellMenu());
    EXPECT_EQ(main.UndoAction()->text(), QStringLiteral("Отменить: блокировка РТ"));
    EXPECT_FALSE(main.RedoAction()->isEnabled());
    flow.Edit().ClearSelectedLearning(flow.Edit().CellMenu());
    flow.Edit().Undo();
    EXPECT_EQ(main.UndoAction()->text(), QStringLiteral("Отменить: блокировка РТ"));
    EXPECT_EQ(main.RedoAction()->text(),
              QStringLiteral("Повторить: очистка обучения в выбранных РТ"));
    EXPECT_TRUE(main.RedoAction()->isEnabled());
    main.show();
    Settle();
    for (int i = 0; i < 200 && main.Grid()->height() < kReadableGridHeight; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);

    QMenuBar* bar = main.menuBar();
    for (QAction* a : bar->actions()) {
        if (!a->isVisible()) continue;
        const QRect r = bar->actionGeometry(a);
        EXPECT_TRUE(!r.isEmpty() && bar->rect().contains(r)) << a->text().toStdString();
    }
    QMenu* edit = main.EditMenu();
    const QFontMetrics fm(edit->font());
    for (QAction* a : edit->actions())
        EXPECT_LT(fm.horizontalAdvance(a->text()), edit->sizeHint().width())
            << a->text().toStdString();

    for (int key = Qt::Key_F5; key <= Qt::Key_F12; ++key) {
        for (QAction* a : main.findChildren<QAction*>())
            if (a->shortcut() == QKeySequence(key)) a->trigger();
        const QImage shot = main.Grid()->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_FALSE(main.Grid()->TextOverLockMark()) << "F" << key - Qt::Key_F1 + 1;
        // Every locked cell shows its lock: the padlock, or a heavy frame where a difference
        // view's arrow and text leave no corner free.
        EXPECT_FALSE(main.Grid()->LockMarkLeftOut()) << "F" << key - Qt::Key_F1 + 1;
        if (key != Qt::Key_F9 && key != Qt::Key_F12) {
            EXPECT_EQ(main.Grid()->LockFramesInsteadOfPadlock(), 0) << "F" << key - Qt::Key_F1 + 1;
        }
        EXPECT_GE(main.Grid()->SmallestTextPixels(), 8) << "F" << key - Qt::Key_F1 + 1;
    }
    qunsetenv("ORVALIS_HOME");
}
