// The map editor's logic without a window: loads, imports, the save with its checks, the rows
// of the context menu and the remembered folders.
#include "MapTestSupport.h"

#include "TestSupport.h"
#include "UMapEditorFlow.h"
#include "UMapFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {
class TFakeMapView : public IMapEditorView {
public:
    QStringList Answers; // the next dialog results, in order; empty = cancel
    QList<TFileDialogRequest> OpenDialogs;
    QList<TFileDialogRequest> SaveDialogs;
    QStringList Messages;
    QString Caption;

    QString AskOpenFileName(const TFileDialogRequest& request) override {
        OpenDialogs << request;
        return Answers.isEmpty() ? QString() : Answers.takeFirst();
    }
    QString AskSaveFileName(const TFileDialogRequest& request) override {
        SaveDialogs << request;
        return Answers.isEmpty() ? QString() : Answers.takeFirst();
    }
    bool AskYesNo(const QString&) override { return false; }
    void ShowMessage(const QString& text) override { Messages << text; }
    void ShowCaption(const QString& caption) override { Caption = caption; }
    QString BrowseForFolder(const QString&, const QString&) override { return QString(); }
    void OpenLink(const QUrl&) override {}
};

// A program folder of its own for every flow, so nothing touches the real home.
class MapFlow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Home.isValid());
        qputenv("ORVALIS_HOME", Home.path().toUtf8());
        AppDir = QDir(Home.path()).absolutePath() + u'/';
        Flow = std::make_unique<TMapEditorFlow>(View, AppSettingsPath());
    }
    void TearDown() override {
        Flow.reset();
        qunsetenv("ORVALIS_HOME");
    }

    TMapGrid& Grid() { return Flow->Grid(); }
    int Rows() { return Grid().rowCount(); }
    QString Cell(int row, int column) { return Grid().Text(row, column); }
    void Type(int row, int column, const QString& text) {
        ASSERT_TRUE(Grid().setData(Grid().index(row, column), text));
    }
    QStringList Names() {
        QStringList names;
        for (int r = 0; r < Rows(); ++r)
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
    void ImportIniFixture() {
        View.Answers << Copy(QStringLiteral("map_cp1251.ini"), QStringLiteral("ctp.map.ini"));
        Flow->LoadIniClick();
    }

    QTemporaryDir Home;
    QString AppDir;
    TFakeMapView View;
    std::unique_ptr<TMapEditorFlow> Flow;
};

const QString kCaption = QStringLiteral("Orvalis MapEditor v3.0 public edition");
} // namespace

TEST_F(MapFlow, StartsWithTheHeadersAnEmptyEntryRowAndTheProgramFolder) {
    EXPECT_EQ(View.Caption, kCaption);
    EXPECT_EQ(Rows(), 1) << "the header is the table's header; one entry row";
    ASSERT_EQ(Grid().columnCount(), 11);
    const QStringList headers = {"Имя",   "Id",  "IdCtp", "Тип Табл.", "Тип Тарир.", "Адрес",
                                 "Длина", "Шаг", "Смещ.", "Делит.",    "Мульпликат."};
    for (int c = 0; c < 11; ++c) {
        EXPECT_EQ(Grid().headerData(c, Qt::Horizontal).toString(), headers[c]);
        EXPECT_EQ(Grid().Cell(c, 0), headers[c]);
    }
    for (const QString& folder :
         {Flow->AppSettings.Pathes.OpenXml, Flow->AppSettings.Pathes.OpenIni,
          Flow->AppSettings.Pathes.OpenCalibr, Flow->AppSettings.Pathes.SaveCalibr})
        EXPECT_EQ(folder, AppDir);
}

TEST_F(MapFlow, LoadOvmFillsTheGridAndRemembersTheFolder) {
    TCalibrationList list;
    for (int id : {1, 2, 3})
        list.Add(SampleCalibration(id));
    list.Items[1].Name = QStringLiteral("С_подчёркиваниями_");
    QDir(Home.path()).mkdir(QStringLiteral("maps"));
    const QString path = Home.filePath(QStringLiteral("maps/my.map.ovm"));
    ASSERT_TRUE(SaveMap(list, path));

    Flow->LoadOvmClick(); // cancelled
    EXPECT_EQ(View.Caption, kCaption);

    View.Answers << path;
    Flow->LoadOvmClick();
    ASSERT_EQ(View.OpenDialogs.size(), 2);
    const TFileDialogRequest& options = View.OpenDialogs[1];
    EXPECT_EQ(options.Title, QStringLiteral("Загрузить карту Orvalis..."));
    EXPECT_EQ(options.Filter, QStringLiteral("Файлы карт Orvalis (*.ovm)"));
    EXPECT_EQ(options.DefaultExt, QStringLiteral("ovm"));
    EXPECT_EQ(options.InitialDir, AppDir);
    EXPECT_TRUE(options.FileMustExist);
    EXPECT_EQ(View.Caption, kCaption + QStringLiteral(" [my.map]"));
    EXPECT_EQ(Flow->AppSettings.Pathes.OpenCalibr, AppDir + QStringLiteral("maps/"));
    EXPECT_EQ(Names(), (QStringList{SampleCalibration(1).Name, "С подчёркиваниями",
                                    SampleCalibration(3).Name, ""}));
    EXPECT_EQ(Cell(0, 7), QStringLiteral("0,093"));
    EXPECT_TRUE(View.Messages.isEmpty());

    // A file that vanished gives an empty map; a binary one is refused and the grid stays.
    View.Answers << Write(QStringLiteral("bin.ovm"), QByteArrayLiteral("\0\1\2\3"));
    Flow->LoadOvmClick();
    ASSERT_EQ(View.Messages.size(), 1);
    EXPECT_TRUE(View.Messages[0].startsWith(QStringLiteral("Не удалось загрузить карту ")));
    EXPECT_EQ(Rows(), 4);
    View.Answers << Home.filePath(QStringLiteral("vanished.ovm"));
    Flow->LoadOvmClick();
    EXPECT_EQ(Rows(), 1);
}

TEST_F(MapFlow, ImportIniReplacesTheGridEvenWithNothing) {
    ImportIniFixture();
    const TFileDialogRequest& options = View.OpenDialogs.at(0);
    EXPECT_EQ(options.Title, QStringLiteral("Загрузить экспортированную карту CTP..."));
    EXPECT_EQ(options.Filter, QStringLiteral("Экспортированные карты CTP (*.ini)"));
    EXPECT_EQ(options.DefaultExt, QStringLiteral("ini"));
    EXPECT_TRUE(options.FileMustExist);
    EXPECT_EQ(View.Caption, kCaption + QStringLiteral(" [ctp.map]"));
    EXPECT_EQ(Flow->AppSettings.Pathes.OpenIni, AppDir);
    EXPECT_EQ(Rows(), 6);
    EXPECT_EQ(Cell(1, 0), QStringLiteral("Поправка циклового наполнения ДМРВ"));
    EXPECT_EQ(Cell(1, 2), QStringLiteral("454C2B1C"));
    EXPECT_EQ(Cell(1, 5), QStringLiteral("31991"));
    EXPECT_EQ(Cell(3, 10), QStringLiteral("341,13"));

    View.Answers << Write(QStringLiteral("garbage.ini"),
                          QByteArrayLiteral("\x89PNG\r\n\x1A\n\0\0\0\rIHDR"));
    Flow->LoadIniClick();
    EXPECT_EQ(View.Messages.size(), 1);
    EXPECT_EQ(Rows(), 6) << "a binary file leaves the grid";

    View.Answers << Write(QStringLiteral("none.ini"), "[a]\r\nType=DIR\r\n");
    Flow->LoadIniClick();
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(View.Caption, kCaption + QStringLiteral(" [none]"));
}

TEST_F(MapFlow, ImportXmlShowsMessagesAndKeepsTheGridOnBadFiles) {
    ImportIniFixture();
    ASSERT_EQ(Rows(), 6);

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
        View.Messages.clear();
        View.Answers << Write(QStringLiteral("bad.xml"), c.Bytes);
        Flow->LoadXmlClick();
        ASSERT_EQ(View.Messages.size(), 1);
        EXPECT_TRUE(View.Messages[0].startsWith(QStringLiteral("Не удалось загрузить карту XML ")));
        EXPECT_TRUE(View.Messages[0].contains(QString::fromUtf16(c.Contains)))
            << View.Messages[0].toStdString();
        EXPECT_EQ(Rows(), 6);
        EXPECT_EQ(View.Caption, kCaption + QStringLiteral(" [bad]"));
    }
    const TFileDialogRequest& options = View.OpenDialogs.last();
    EXPECT_EQ(options.Title, QStringLiteral("Загрузить декомпелированную карту CTP..."));
    EXPECT_EQ(options.Filter, QStringLiteral("Файлы XML (*.xml)"));
    EXPECT_EQ(options.DefaultExt, QStringLiteral("xml"));
    EXPECT_TRUE(options.FileMustExist);

    View.Messages.clear();
    View.Answers << Copy(QStringLiteral("map_utf8.xml"), QStringLiteral("decompiled.xml"));
    Flow->LoadXmlClick();
    EXPECT_EQ(View.Messages,
              QStringList{QStringLiteral(
                  "Не могу определить address (Температура включения вентилятора)")});
    EXPECT_EQ(Rows(), 7);
    EXPECT_EQ(Cell(5, 3), QStringLiteral("0")) << "an unknown graf imports as type 0";

    View.Messages.clear();
    View.Answers << Write(QStringLiteral("other.xml"), "<Other/>");
    Flow->LoadXmlClick();
    EXPECT_EQ(View.Messages, QStringList{QStringLiteral("Не найден корень XML")});
    EXPECT_EQ(Rows(), 1);
}

TEST_F(MapFlow, SaveChecksIdsAsksForTheFileAndWritesTheMap) {
    View.Answers << Copy(QStringLiteral("map_utf8.xml"), QStringLiteral("decompiled.xml"));
    Flow->LoadXmlClick();
    ASSERT_EQ(Rows(), 7);

    Flow->SaveOvmClick();
    EXPECT_EQ(View.Messages.last(),
              QStringLiteral("Внимание! В таблице две или более калибровок с одинаковым Id (2).\n"
                             "\rПоле id должно быть уникальным! Оставьте по одной калибровке для "
                             "каждого Id."));
    EXPECT_TRUE(View.SaveDialogs.isEmpty()) << "nothing is asked before the check passes";

    Flow->DeleteCalibration(2);
    ASSERT_EQ(Rows(), 6);
    Type(0, 0, QStringLiteral("Набрано_вручную"));

    View.Answers << QString(); // cancelled
    Flow->SaveOvmClick();
    ASSERT_EQ(View.SaveDialogs.size(), 1);
    const TFileDialogRequest& options = View.SaveDialogs[0];
    EXPECT_EQ(options.Title, QStringLiteral("Сохранить карту Orvalis..."));
    EXPECT_EQ(options.Filter, QStringLiteral("Карты Orvalis (*.ovm)"));
    EXPECT_EQ(options.DefaultExt, QStringLiteral("ovm"));
    EXPECT_EQ(options.FileName, QStringLiteral("decompiled"));
    EXPECT_EQ(options.InitialDir, AppDir);
    EXPECT_EQ(View.Caption, kCaption + QStringLiteral(" [decompiled]"));

    QDir(Home.path()).mkdir(QStringLiteral("out"));
    const QString path = Home.filePath(QStringLiteral("out/saved.ovm"));
    View.Answers << path;
    Flow->SaveOvmClick();
    EXPECT_EQ(View.Caption, kCaption + QStringLiteral(" [saved]"));
    EXPECT_EQ(Flow->AppSettings.Pathes.SaveCalibr, AppDir + QStringLiteral("out/"));
    TCalibrationList saved;
    ASSERT_TRUE(LoadMap(path, saved));
    ASSERT_EQ(saved.Items.size(), 5u);
    EXPECT_EQ(saved.Items[0].Name, QStringLiteral("Набрано_вручную"));
    EXPECT_EQ(saved.Items[1].Name, QStringLiteral("Поправка циклового наполнения ДМРВ"));
    EXPECT_EQ(saved.Items[2].Id, 112);
    const TCalibrationList inGrid = Grid().List();
    for (size_t i = 0; i < saved.Items.size(); ++i)
        ExpectSameCalibration(inGrid.Items[i], saved.Items[i]);

    // A folder that cannot exist: the failure is told and the grid stays.
    const QString plain = Write(QStringLiteral("plain"), "x");
    const int messages = static_cast<int>(View.Messages.size());
    View.Answers << plain + QStringLiteral("/x.ovm");
    Flow->SaveOvmClick();
    ASSERT_EQ(View.Messages.size(), messages + 1);
    EXPECT_TRUE(View.Messages.last().startsWith(QStringLiteral("Не удалось сохранить карту ")));
    EXPECT_EQ(Rows(), 6);

    // A read-only folder; root may write anywhere, so there the case says nothing.
    if (geteuid() != 0) {
        const QString locked = Home.filePath(QStringLiteral("locked"));
        ASSERT_TRUE(QDir().mkdir(locked));
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        View.Answers << locked + QStringLiteral("/x.ovm");
        Flow->SaveOvmClick();
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_EQ(View.Messages.size(), messages + 2);
        EXPECT_TRUE(View.Messages.last().startsWith(QStringLiteral("Не удалось сохранить карту ")));
        EXPECT_EQ(Rows(), 6);
    }
}

TEST_F(MapFlow, EntryRowAndBlankRowsOnSave) {
    Type(0, 0, QStringLiteral("только в строке ввода"));
    Flow->SaveOvmClick();
    EXPECT_TRUE(View.SaveDialogs.isEmpty());
    EXPECT_TRUE(View.Messages.isEmpty());

    Flow->AddCalibration();
    Flow->AddCalibration();
    Type(0, 0, QString());
    Flow->SaveOvmClick();
    ASSERT_EQ(View.Messages.size(), 1);
    EXPECT_TRUE(View.Messages[0].contains(QStringLiteral("одинаковым Id (-1).")));
}

TEST_F(MapFlow, AddAndDeleteKeepTheEntryRowLast) {
    ImportIniFixture();
    ASSERT_EQ(Rows(), 6);
    Type(5, 0, QStringLiteral("в строке ввода"));

    Flow->DeleteCalibration(5);
    EXPECT_EQ(Rows(), 6) << "the entry row is never deleted";
    Flow->DeleteCalibration(-1);
    EXPECT_EQ(Rows(), 6) << "no current row";

    Flow->AddCalibration();
    EXPECT_EQ(Rows(), 7);
    EXPECT_EQ(Grid().List().Items.size(), 6u) << "the old entry row is now saved";

    Flow->DeleteCalibration(1);
    EXPECT_EQ(Rows(), 6);
    EXPECT_EQ(Names(), (QStringList{"Базовое цикловое наполнение", "УОЗ для экономичного режима",
                                    "Шаг квантования GBC", "Температура включения вентилятора",
                                    "в строке ввода", ""}));
}

TEST_F(MapFlow, CloseWritesTheFoldersToConfigMeIni) {
    ASSERT_TRUE(QDir(Home.path()).mkdir(QStringLiteral("configs")));
    Flow = std::make_unique<TMapEditorFlow>(View, AppSettingsPath());
    ImportIniFixture();
    Flow->AppSettings.Pathes.OpenXml = QStringLiteral("/xml/");
    ASSERT_TRUE(Flow->Close());
    const QString text =
        QString::fromUtf8(ReadBytes(AppDir + QStringLiteral("configs/config_me.ini")));
    EXPECT_EQ(text, QStringLiteral("[Pathes]\r\nOpenXml=/xml/\r\nOpenIni=%1\r\nOpenCalibr=%1\r\n"
                                   "SaveCalibr=%1\r\n")
                        .arg(AppDir));
    EXPECT_FALSE(QFile::exists(AppDir + QStringLiteral("config_me.ini")));

    // The next start reads them back.
    TMapEditorFlow next(View, AppSettingsPath());
    EXPECT_EQ(next.AppSettings.Pathes.OpenXml, QStringLiteral("/xml/"));

    // A settings file that cannot be written is told, with the reason.
    const QString plain = Write(QStringLiteral("plain"), "x");
    TMapEditorFlow stuck(View, plain + QStringLiteral("/config_me.ini"));
    QString reason;
    EXPECT_FALSE(stuck.Close(&reason));
    EXPECT_FALSE(reason.isEmpty());
}
