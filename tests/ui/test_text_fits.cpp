// Every window of the tuner at its default size, in the interface font: no caption, label,
// check box, button, tab or header is cut short.
#include "TextFits.h"
#include "UFormAbout.h"
#include "UFormCtpMap.h"
#include "UFormDiagStatus.h"
#include "UFormMain.h"
#include "UFormRT.h"
#include "UFormSettings.h"
#include "UFromExport.h"
#include "UGridWidget.h"
#include "UTunerWindows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTabWidget>
#include <QTemporaryDir>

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

TEST(TextFits, TunerWindows) {
    QTemporaryDir home;
    qputenv("ORVALIS_HOME", home.path().toUtf8());
    auto settings = std::make_unique<TObjSettings>(QString(), false, QRect(0, 0, 784, 582));
    settings->Pathes.SessionDir = home.filePath(QStringLiteral("sessions")) + u'/';
    settings->Pathes.LogDir = home.filePath(QStringLiteral("logs")) + u'/';
    QDir().mkpath(settings->Pathes.SessionDir);
    QDir().mkpath(settings->Pathes.LogDir);
    TFMain main(std::move(settings));
    main.AnswerYesNo = [](const QString&) { return false; };
    main.OnMessage = [](const QString&) {};
    main.Startup();

    QStringList cut = Check(main);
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
    w.PointView()->hide();

    TFSettings& options = *w.Settings();
    options.show();
    auto* pages = options.findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    for (int i = 0; i < pages->count(); ++i) {
        if (!pages->isTabVisible(i)) continue;
        pages->setCurrentIndex(i);
        cut << Check(options);
    }
    options.hide();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    qunsetenv("ORVALIS_HOME");
}
