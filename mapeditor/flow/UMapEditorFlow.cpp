#include "UMapEditorFlow.h"

#include "IniFile.h"
#include "UIniImport.h"
#include "UMapChecks.h"
#include "UMapFile.h"
#include "UTextInput.h"
#include "UXmlImport.h"

#include <QFileInfo>

namespace {
TFileDialogRequest OpenRequest(const QString& Title, const QString& Filter, const QString& Ext,
                               const QString& Folder) {
    TFileDialogRequest r;
    r.Title = Title;
    r.Filter = Filter;
    r.DefaultExt = Ext;
    r.InitialDir = Folder;
    r.FileMustExist = true;
    return r;
}
} // namespace

TMapEditorFlow::TMapEditorFlow(IMapEditorView& View, const QString& SettingsPath)
    : View(View), SettingsPath(SettingsPath) {
    AppSettings = LoadAppSettings(SettingsPath);
    RefreshCaption();
}

QString TMapEditorFlow::Caption() const {
    QString caption = QStringLiteral("Orvalis MapEditor v3.0") + QStringLiteral(" public edition");
    if (!CurrentMapName.isEmpty()) caption += QStringLiteral(" [") + CurrentMapName + u']';
    return caption;
}

void TMapEditorFlow::RefreshCaption() {
    View.ShowCaption(Caption());
}

TFileDialogRequest TMapEditorFlow::OvmOpenDialog() const {
    return OpenRequest(QStringLiteral("Загрузить карту Orvalis..."),
                       QStringLiteral("Файлы карт Orvalis (*.ovm)"), QStringLiteral("ovm"),
                       AppSettings.Pathes.OpenCalibr);
}

TFileDialogRequest TMapEditorFlow::IniOpenDialog() const {
    return OpenRequest(QStringLiteral("Загрузить экспортированную карту CTP..."),
                       QStringLiteral("Экспортированные карты CTP (*.ini)"), QStringLiteral("ini"),
                       AppSettings.Pathes.OpenIni);
}

TFileDialogRequest TMapEditorFlow::XmlOpenDialog() const {
    return OpenRequest(QStringLiteral("Загрузить декомпелированную карту CTP..."),
                       QStringLiteral("Файлы XML (*.xml)"), QStringLiteral("xml"),
                       AppSettings.Pathes.OpenXml);
}

TFileDialogRequest TMapEditorFlow::OvmSaveDialog() const {
    TFileDialogRequest r;
    r.Title = QStringLiteral("Сохранить карту Orvalis...");
    r.Filter = QStringLiteral("Карты Orvalis (*.ovm)");
    r.DefaultExt = QStringLiteral("ovm");
    r.InitialDir = AppSettings.Pathes.SaveCalibr;
    r.FileName = CurrentMapName;
    return r;
}

void TMapEditorFlow::TakeChosenFile(const QString& Path, QString& Folder) {
    Folder = FileFolder(Path);
    CurrentMapName = FileTitle(Path);
    RefreshCaption();
}

void TMapEditorFlow::Replace(const TCalibrationList& List) {
    MapGrid.ClearGrid();
    MapGrid.Fill(List);
}

void TMapEditorFlow::TellFailure(const QString& What, const QString& Path, const QString& Reason) {
    View.ShowMessage(What + Path + QStringLiteral(" (") + Reason + u')');
}

void TMapEditorFlow::LoadOvmClick() {
    const QString path = View.AskOpenFileName(OvmOpenDialog());
    if (path.isEmpty()) return;
    TakeChosenFile(path, AppSettings.Pathes.OpenCalibr);
    LoadMapFile(path);
}

void TMapEditorFlow::LoadMapFile(const QString& Path) {
    TCalibrationList list;
    QString reason;
    if (!LoadMap(Path, list, &reason))
        return TellFailure(QStringLiteral("Не удалось загрузить карту "), Path, reason);
    Replace(list);
}

void TMapEditorFlow::LoadIniClick() {
    const QString path = View.AskOpenFileName(IniOpenDialog());
    if (path.isEmpty()) return;
    TakeChosenFile(path, AppSettings.Pathes.OpenIni);
    ImportIniFile(path);
}

void TMapEditorFlow::ImportIniFile(const QString& Path) {
    TIniFile ini;
    QString reason;
    if (!LoadIniInput(Path, ini, &reason))
        return TellFailure(QStringLiteral("Не удалось загрузить карту INI "), Path, reason);
    Replace(IniLoadList(ini));
}

void TMapEditorFlow::LoadXmlClick() {
    const QString path = View.AskOpenFileName(XmlOpenDialog());
    if (path.isEmpty()) return;
    TakeChosenFile(path, AppSettings.Pathes.OpenXml);
    ImportXmlFile(path);
}

void TMapEditorFlow::ImportXmlFile(const QString& Path) {
    if (!QFileInfo::exists(Path)) return;
    QDomDocument document;
    QString reason;
    if (!XmlReadDocument(Path, document, &reason))
        return TellFailure(QStringLiteral("Не удалось загрузить карту XML "), Path, reason);
    const TXmlImportResult result =
        XmlLoadList(document, [this](const QString& text) { View.ShowMessage(text); });
    // The grid keeps what it held: a half-read map is worse than none.
    if (result.Aborted)
        return TellFailure(QStringLiteral("Не удалось загрузить карту XML "), Path,
                           result.AbortReason);
    Replace(result.List);
}

void TMapEditorFlow::SaveOvmClick() {
    const TCalibrationList list = MapGrid.List();
    if (list.Items.empty()) return;
    int32_t id = 0;
    if (FindDuplicateId(list, id)) return View.ShowMessage(DuplicateIdMessage(id));
    const QString path = View.AskSaveFileName(OvmSaveDialog());
    if (path.isEmpty()) return;
    TakeChosenFile(path, AppSettings.Pathes.SaveCalibr);
    QString reason;
    if (!SaveMap(list, path, &reason))
        TellFailure(QStringLiteral("Не удалось сохранить карту "), path, reason);
}

void TMapEditorFlow::AddCalibration() {
    MapGrid.AddRow();
}

void TMapEditorFlow::DeleteCalibration(int Row) {
    GridDeleteRow(Row, MapGrid);
}

bool TMapEditorFlow::Close(QString* Error) {
    return SaveAppSettings(AppSettings, SettingsPath, Error);
}
