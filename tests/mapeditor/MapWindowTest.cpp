#include "MapTestSupport.h"

#include "TestSupport.h"
#include "UFromMain.h"
#include "UHintFilter.h"
#include "UMapEditorUi.h"
#include "UMapFile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolTip>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
class TFakeUi : public TMapEditorUi {
public:
    QStringList Answers; // the next dialog results, in order; empty = cancel
    QList<TFileDialogOptions> OpenDialogs;
    QList<TFileDialogOptions> SaveDialogs;
    QStringList Messages;
    QList<QUrl> Urls;

    QString AskOpenFile(QWidget*, const TFileDialogOptions& options) override {
        OpenDialogs << options;
        return Answers.isEmpty() ? QString() : Answers.takeFirst();
    }
    QString AskSaveFile(QWidget*, const TFileDialogOptions& options) override {
        SaveDialogs << options;
        return Answers.isEmpty() ? QString() : Answers.takeFirst();
    }
    void ShowMessage(QWidget*, const QString& text) override { Messages << text; }
    void OpenUrl(const QUrl& url) override { Urls << url; }
};

// A program folder of its own for every window, so nothing touches the real home.
class MapWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Home.isValid());
        qputenv("ORVALIS_HOME", Home.path().toUtf8());
        AppDir = QDir(Home.path()).absolutePath() + u'/';
        Window = std::make_unique<TFMain>(Ui);
    }
    void TearDown() override {
        Window.reset();
        qunsetenv("ORVALIS_HOME");
    }

    QString Cell(int row, int column) const {
        const QTableWidgetItem* item = Window->Grid->item(row, column);
        return item ? item->text() : QString();
    }
    QStringList Names() const {
        QStringList names;
        for (int r = 0; r < Window->Grid->rowCount(); ++r)
            names << Cell(r, 0);
        return names;
    }
    QString Copy(const QString& fixture, const QString& name) {
        const QString path = Home.filePath(name);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(MapFixture(fixture), path));
        return path;
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = Home.filePath(name);
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }
    void Click(Qt::MouseButton button, QPoint pos) {
        QWidget* viewport = Window->Grid->viewport();
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos),
                            QPointF(viewport->mapToGlobal(pos)), button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
    }
    void ImportIniFixture() {
        Ui.Answers << Copy(QStringLiteral("map_cp1251.ini"), QStringLiteral("ctp.map.ini"));
        Window->LoadIniClick();
    }

    QTemporaryDir Home;
    QString AppDir;
    TFakeUi Ui;
    std::unique_ptr<TFMain> Window;
};

const QString kCaption = QStringLiteral("Orvalis MapEditor v3.0 public edition");
} // namespace

TEST_F(MapWindow, StartsWithHeadersWidthsButtonsAndAnEmptyEntryRow) {
    TFMain& w = *Window;
    EXPECT_EQ(w.windowTitle(), kCaption);
    EXPECT_EQ(w.Grid->rowCount(), 1) << "the header is the table's header; one entry row";
    ASSERT_EQ(w.Grid->columnCount(), 11);
    const int widths[] = {250, 30, 60, 60, 60, 40, 40, 40, 40, 40, 64};
    const QStringList headers = {"Имя",   "Id",  "IdCtp", "Тип Табл.", "Тип Тарир.", "Адрес",
                                 "Длина", "Шаг", "Смещ.", "Делит.",    "Мульпликат."};
    for (int c = 0; c < 11; ++c) {
        EXPECT_EQ(w.Grid->horizontalHeaderItem(c)->text(), headers[c]);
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
    ASSERT_EQ(Ui.OpenDialogs.size(), 1);
    EXPECT_EQ(Ui.OpenDialogs[0].Title, QStringLiteral("Загрузить карту Orvalis..."));
    // A focused button takes Enter itself.
    w.show();
    w.activateWindow();
    w.ButtonLoadIni->setFocus();
    QApplication::sendEvent(w.ButtonLoadIni, &enter);
    ASSERT_EQ(Ui.OpenDialogs.size(), 2);
    EXPECT_EQ(Ui.OpenDialogs[1].Title, QStringLiteral("Загрузить экспортированную карту CTP..."));
    EXPECT_EQ(w.LabelDescription->text(),
              QStringLiteral("Программа предназначенна для редактирования карт прошивок "
                             "специального формата *.ovm программы Orvalis."));
    EXPECT_EQ(w.ActionDelete->text(), QStringLiteral("Удалить калибровку"));
    EXPECT_EQ(w.ActionAdd->text(), QStringLiteral("Добавить калибровку"));
    for (const QString& folder : {w.AppSettings.Pathes.OpenXml, w.AppSettings.Pathes.OpenIni,
                                  w.AppSettings.Pathes.OpenCalibr, w.AppSettings.Pathes.SaveCalibr})
        EXPECT_EQ(folder, AppDir);

    // The credit line's link opens the project's README.
    EXPECT_TRUE(w.LabelAuthor->text().contains(QStringLiteral("<b>Orvalis</b>")));
    const QString link = w.LabelLink->text();
    const qsizetype start = link.indexOf(QStringLiteral("href=\"")) + 6;
    emit w.LabelLink->linkActivated(link.mid(start, link.indexOf(u'"', start) - start));
    ASSERT_EQ(Ui.Urls.size(), 1);
    EXPECT_TRUE(Ui.Urls[0].isLocalFile());
    EXPECT_TRUE(Ui.Urls[0].toLocalFile().endsWith(QStringLiteral("README.md")));
}

TEST_F(MapWindow, LoadOvmFillsTheGridAndRemembersTheFolder) {
    TCalibrationList list;
    for (int id : {1, 2, 3})
        list.Add(SampleCalibration(id));
    list.Items[1].Name = QStringLiteral("С_подчёркиваниями_");
    QDir(Home.path()).mkdir(QStringLiteral("maps"));
    const QString path = Home.filePath(QStringLiteral("maps/my.map.ovm"));
    ASSERT_TRUE(SaveMap(list, path));

    Window->LoadOvmClick(); // cancelled
    EXPECT_EQ(Window->windowTitle(), kCaption);

    Ui.Answers << path;
    Window->LoadOvmClick();
    ASSERT_EQ(Ui.OpenDialogs.size(), 2);
    const TFileDialogOptions& options = Ui.OpenDialogs[1];
    EXPECT_EQ(options.Title, QStringLiteral("Загрузить карту Orvalis..."));
    EXPECT_EQ(options.Filter, QStringLiteral("Файлы карт Orvalis|*.ovm"));
    EXPECT_EQ(options.DefaultExt, QStringLiteral("ovm"));
    EXPECT_EQ(options.Folder, AppDir);
    EXPECT_EQ(Window->windowTitle(), kCaption + QStringLiteral(" [my.map]"));
    EXPECT_EQ(Window->AppSettings.Pathes.OpenCalibr, AppDir + QStringLiteral("maps/"));
    EXPECT_EQ(Names(), (QStringList{SampleCalibration(1).Name, "С подчёркиваниями",
                                    SampleCalibration(3).Name, ""}));
    EXPECT_EQ(Cell(0, 7), QStringLiteral("0,093"));
    EXPECT_TRUE(Ui.Messages.isEmpty());

    // A file that vanished gives an empty map; a binary one is refused and the grid stays.
    Ui.Answers << Write(QStringLiteral("bin.ovm"), QByteArrayLiteral("\0\1\2\3"));
    Window->LoadOvmClick();
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_TRUE(Ui.Messages[0].startsWith(QStringLiteral("Не удалось загрузить карту ")));
    EXPECT_EQ(Window->Grid->rowCount(), 4);
    Ui.Answers << Home.filePath(QStringLiteral("vanished.ovm"));
    Window->LoadOvmClick();
    EXPECT_EQ(Window->Grid->rowCount(), 1);
}

TEST_F(MapWindow, ImportIniReplacesTheGridEvenWithNothing) {
    ImportIniFixture();
    const TFileDialogOptions& options = Ui.OpenDialogs.at(0);
    EXPECT_EQ(options.Title, QStringLiteral("Загрузить экспортированную карту CTP..."));
    EXPECT_EQ(options.Filter, QStringLiteral("Экспортированные карты CTP|*.ini"));
    EXPECT_EQ(options.DefaultExt, QStringLiteral("ini"));
    EXPECT_EQ(Window->windowTitle(), kCaption + QStringLiteral(" [ctp.map]"));
    EXPECT_EQ(Window->AppSettings.Pathes.OpenIni, AppDir);
    EXPECT_EQ(Window->Grid->rowCount(), 6);
    EXPECT_EQ(Cell(1, 0), QStringLiteral("Поправка циклового наполнения ДМРВ"));
    EXPECT_EQ(Cell(1, 2), QStringLiteral("454C2B1C"));
    EXPECT_EQ(Cell(1, 5), QStringLiteral("31991"));
    EXPECT_EQ(Cell(3, 10), QStringLiteral("341,13"));

    Ui.Answers << Write(QStringLiteral("garbage.ini"),
                        QByteArrayLiteral("\x89PNG\r\n\x1A\n\0\0\0\rIHDR"));
    Window->LoadIniClick();
    EXPECT_EQ(Ui.Messages.size(), 1);
    EXPECT_EQ(Window->Grid->rowCount(), 6) << "a binary file leaves the grid";

    Ui.Answers << Write(QStringLiteral("none.ini"), "[a]\r\nType=DIR\r\n");
    Window->LoadIniClick();
    EXPECT_EQ(Window->Grid->rowCount(), 1);
    EXPECT_EQ(Window->windowTitle(), kCaption + QStringLiteral(" [none]"));
}

TEST_F(MapWindow, ImportXmlShowsMessagesAndKeepsTheGridOnBadFiles) {
    ImportIniFixture();
    ASSERT_EQ(Window->Grid->rowCount(), 6);

    const struct {
        QByteArray Bytes;
        const char16_t* Contains;
    } bad[] = {
        {"<Kestrovandel>\n<Фаза_впрыска graf=\"1D\" Делитель_шага=\"1\" Смещение=\"0\" Шаг=\"0.5\" "
         "Тип_тарировки=\"0\" address=\"1\"/>\n</Kestrovandel>",
         u"\"0.5\" в атрибуте Шаг калибровки Фаза впрыска"},
        {"<Kestrovandel>\n<a>\n</Kestrovandel>", u"строка 3"},
        {"<!DOCTYPE Kestrovandel [<!ENTITY e \"x\">]><Kestrovandel>&e;</Kestrovandel>", u"ENTITY"},
    };
    for (const auto& c : bad) {
        Ui.Messages.clear();
        Ui.Answers << Write(QStringLiteral("bad.xml"), c.Bytes);
        Window->LoadXmlClick();
        ASSERT_EQ(Ui.Messages.size(), 1);
        EXPECT_TRUE(Ui.Messages[0].startsWith(QStringLiteral("Не удалось загрузить карту XML ")));
        EXPECT_TRUE(Ui.Messages[0].contains(QString::fromUtf16(c.Contains)))
            << Ui.Messages[0].toStdString();
        EXPECT_EQ(Window->Grid->rowCount(), 6);
        EXPECT_EQ(Window->windowTitle(), kCaption + QStringLiteral(" [bad]"));
    }
    const TFileDialogOptions& options = Ui.OpenDialogs.last();
    EXPECT_EQ(options.Title, QStringLiteral("Загрузить декомпелированную карту CTP..."));
    EXPECT_EQ(options.Filter, QStringLiteral("Файлы XML|*.xml"));
    EXPECT_EQ(options.DefaultExt, QStringLiteral("xml"));

    Ui.Messages.clear();
    Ui.Answers << Copy(QStringLiteral("map_utf8.xml"), QStringLiteral("decompiled.xml"));
    Window->LoadXmlClick();
    EXPECT_EQ(Ui.Messages, QStringList{QStringLiteral(
                               "Не могу определить address (Температура включения вентилятора)")});
    EXPECT_EQ(Window->Grid->rowCount(), 7);
    EXPECT_EQ(Cell(5, 3), QStringLiteral("0")) << "an unknown graf imports as type 0";

    Ui.Messages.clear();
    Ui.Answers << Write(QStringLiteral("other.xml"), "<Other/>");
    Window->LoadXmlClick();
    EXPECT_EQ(Ui.Messages, QStringList{QStringLiteral("Не найден корень XML")});
    EXPECT_EQ(Window->Grid->rowCount(), 1);
}

TEST_F(MapWindow, SaveChecksIdsAsksForTheFileAndWritesTheMap) {
    Ui.Answers << Copy(QStringLiteral("map_utf8.xml"), QStringLiteral("decompiled.xml"));
    Window->LoadXmlClick();
    ASSERT_EQ(Window->Grid->rowCount(), 7);

    Window->SaveOvmClick();
    EXPECT_EQ(Ui.Messages.last(),
              QStringLiteral("Внимание! В таблице две или более калибровок с одинаковым Id (2).\n"
                             "\rПоле id должно быть уникальным! Оставьте по одной калибровке для "
                             "каждого Id."));
    EXPECT_TRUE(Ui.SaveDialogs.isEmpty()) << "nothing is asked before the check passes";

    Window->Grid->setCurrentCell(2, 0);
    Window->DeleteCalibration();
    ASSERT_EQ(Window->Grid->rowCount(), 6);
    Window->Grid->item(0, 0)->setText(QStringLiteral("Набрано_вручную"));

    Ui.Answers << QString(); // cancelled
    Window->SaveOvmClick();
    ASSERT_EQ(Ui.SaveDialogs.size(), 1);
    const TFileDialogOptions& options = Ui.SaveDialogs[0];
    EXPECT_EQ(options.Title, QStringLiteral("Сохранить карту Orvalis..."));
    EXPECT_EQ(options.Filter, QStringLiteral("Карты Orvalis|*.ovm"));
    EXPECT_EQ(options.DefaultExt, QStringLiteral("ovm"));
    EXPECT_EQ(options.FileName, QStringLiteral("decompiled"));
    EXPECT_EQ(options.Folder, AppDir);
    EXPECT_EQ(Window->windowTitle(), kCaption + QStringLiteral(" [decompiled]"));

    QDir(Home.path()).mkdir(QStringLiteral("out"));
    const QString path = Home.filePath(QStringLiteral("out/saved.ovm"));
    Ui.Answers << path;
    Window->SaveOvmClick();
    EXPECT_EQ(Window->windowTitle(), kCaption + QStringLiteral(" [saved]"));
    EXPECT_EQ(Window->AppSettings.Pathes.SaveCalibr, AppDir + QStringLiteral("out/"));
    TCalibrationList saved;
    ASSERT_TRUE(LoadMap(path, saved));
    ASSERT_EQ(saved.Items.size(), 5u);
    EXPECT_EQ(saved.Items[0].Name, QStringLiteral("Набрано_вручную"));
    EXPECT_EQ(saved.Items[1].Name, QStringLiteral("Поправка циклового наполнения ДМРВ"));
    EXPECT_EQ(saved.Items[2].Id, 112);
    const TCalibrationList inGrid = Window->GridList();
    for (size_t i = 0; i < saved.Items.size(); ++i)
        ExpectSameCalibration(inGrid.Items[i], saved.Items[i]);

    // A folder that cannot exist: the failure is told and the grid stays.
    const QString plain = Write(QStringLiteral("plain"), "x");
    const int messages = static_cast<int>(Ui.Messages.size());
    Ui.Answers << plain + QStringLiteral("/x.ovm");
    Window->SaveOvmClick();
    ASSERT_EQ(Ui.Messages.size(), messages + 1);
    EXPECT_TRUE(Ui.Messages.last().startsWith(QStringLiteral("Не удалось сохранить карту ")));
    EXPECT_EQ(Window->Grid->rowCount(), 6);

    // A read-only folder; root may write anywhere, so there the case says nothing.
    if (geteuid() != 0) {
        const QString locked = Home.filePath(QStringLiteral("locked"));
        ASSERT_TRUE(QDir().mkdir(locked));
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        Ui.Answers << locked + QStringLiteral("/x.ovm");
        Window->SaveOvmClick();
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_EQ(Ui.Messages.size(), messages + 2);
        EXPECT_TRUE(Ui.Messages.last().startsWith(QStringLiteral("Не удалось сохранить карту ")));
        EXPECT_EQ(Window->Grid->rowCount(), 6);
    }
}

TEST_F(MapWindow, EntryRowAndBlankRowsOnSave) {
    Window->Grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("только в строке ввода")));
    Window->SaveOvmClick();
    EXPECT_TRUE(Ui.SaveDialogs.isEmpty());
    EXPECT_TRUE(Ui.Messages.isEmpty());

    Window->AddCalibration();
    Window->AddCalibration();
    Window->Grid->item(0, 0)->setText(QString());
    Window->SaveOvmClick();
    ASSERT_EQ(Ui.Messages.size(), 1);
    EXPECT_TRUE(Ui.Messages[0].contains(QStringLiteral("одинаковым Id (-1).")));
}

TEST_F(MapWindow, AddAndDeleteKeepTheEntryRowLast) {
    ImportIniFixture();
    QTableWidget* grid = Window->Grid;
    ASSERT_EQ(grid->rowCount(), 6);
    grid->setItem(5, 0, new QTableWidgetItem(QStringLiteral("в строке ввода")));

    grid->setCurrentCell(5, 3);
    Window->DeleteCalibration();
    EXPECT_EQ(grid->rowCount(), 6) << "the entry row is never deleted";

    Window->AddCalibration();
    EXPECT_EQ(grid->rowCount(), 7);
    EXPECT_EQ(Window->GridList().Items.size(), 6u) << "the old entry row is now saved";

    grid->setCurrentCell(1, 2);
    Window->DeleteCalibration();
    EXPECT_EQ(grid->rowCount(), 6);
    EXPECT_EQ(Names(), (QStringList{"Базовое цикловое наполнение", "УОЗ для экономичного режима",
                                    "Шаг квантования GBC", "Температура включения вентилятора",
                                    "в строке ввода", ""}));
    EXPECT_EQ(grid->currentRow(), 1);
}

TEST_F(MapWindow, MouseReleaseSelectsTheCellAndTheRightButtonShowsTheMenu) {
    ImportIniFixture();
    QTableWidget* grid = Window->Grid;
    Window->show();
    const QPoint cell = grid->visualRect(grid->model()->index(2, 4)).center();

    Click(Qt::LeftButton, cell);
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(grid->currentColumn(), 4);
    EXPECT_FALSE(Window->GridMenu->isVisible());

    const QPoint other = grid->visualRect(grid->model()->index(3, 1)).center();
    Click(Qt::RightButton, other);
    EXPECT_EQ(grid->currentRow(), 3);
    EXPECT_TRUE(Window->GridMenu->isVisible());
    Window->GridMenu->hide();

    // Below the last row: no cell, but the menu still comes.
    grid->setCurrentCell(0, 0);
    Click(Qt::RightButton, QPoint(5, grid->viewport()->height() - 3));
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_TRUE(Window->GridMenu->isVisible());
    Window->GridMenu->hide();

    // The header is not part of the grid's cells: no selection, no menu.
    QHeaderView* header = grid->horizontalHeader();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 5),
                        QPointF(header->mapToGlobal(QPoint(10, 5))), Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &release);
    EXPECT_FALSE(Window->GridMenu->isVisible());
    EXPECT_EQ(grid->currentRow(), 0);
}

TEST_F(MapWindow, CloseWritesTheFoldersToConfigMeIni) {
    ASSERT_TRUE(QDir(Home.path()).mkdir(QStringLiteral("configs")));
    Window.reset();
    Window = std::make_unique<TFMain>(Ui);
    ImportIniFixture();
    Window->AppSettings.Pathes.OpenXml = QStringLiteral("/xml/");
    Window->close();
    const QString text =
        QString::fromUtf8(ReadBytes(AppDir + QStringLiteral("configs/config_me.ini")));
    EXPECT_EQ(text, QStringLiteral("[Pathes]\r\nOpenXml=/xml/\r\nOpenIni=%1\r\nOpenCalibr=%1\r\n"
                                   "SaveCalibr=%1\r\n")
                        .arg(AppDir));
    EXPECT_FALSE(QFile::exists(AppDir + QStringLiteral("config_me.ini")));

    // The next window reads them back.
    TFMain next(Ui);
    EXPECT_EQ(next.AppSettings.Pathes.OpenXml, QStringLiteral("/xml/"));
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
