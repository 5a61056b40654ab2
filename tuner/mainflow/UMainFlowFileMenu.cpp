// The main flow's menu commands that read or write files: the grid's picture, the CSV export,
// the firmware import and the re-learning run.
#include "UMainFlow.h"

#include <QFileInfo>
#include <QSaveFile>

bool TMainFlow::MenuSaveGridPicture() {
    const QString path = Window.AskSaveFileName(PictureDialog());
    if (path.isEmpty()) return false;
    return SaveGridPicture(path, Window.GridPicture());
}

bool TMainFlow::SaveGridPicture(const QString& Path, const QByteArray& Png) {
    // Written beside and renamed over, as every file of the tuner.
    QSaveFile file(Path);
    QString error;
    if (Png.isEmpty())
        error = QStringLiteral("нет изображения");
    else if (!file.open(QIODevice::WriteOnly) || file.write(Png) != Png.size() || !file.commit())
        error = file.errorString();
    if (error.isEmpty()) return true;
    Window.ShowMessage(QStringLiteral("Не удалось сохранить таблицу в файл \"") + Path +
                       QStringLiteral("\" (") + error + u')');
    return false;
}

void TMainFlow::MenuExportCsv() {
    const QString path = Window.AskSaveFileName(CsvDialog());
    if (!path.isEmpty()) ExportCsv(path);
}

void TMainFlow::MenuImportFirmware() {
    if (RefusedWhileLoading(QStringLiteral("импортировать прошивку"))) return;
    FirmwareImport.MenuImportFirmware();
}

bool TMainFlow::ImportBusy() const {
    return FirmwareImport.IsBusy();
}

void TMainFlow::MenuRelearnFromLog() {
    if (RefusedWhileLoading(QStringLiteral("обучать по логу"))) return;
    if (Runner.Running()) return; // one run at a time
    const QString path = Window.AskOpenFileName(RelearnDialog());
    if (path.isEmpty()) return;
    std::unique_ptr<TRelearn> run = StartRelearn(path);
    if (run) Runner.Start(std::move(run), QFileInfo(path).fileName());
}

void TMainFlow::CancelRelearn() {
    Runner.Cancel();
}
