#include "UMapEditorUi.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace {
const QString kAppTitle = QStringLiteral("Orvalis MapEditor");

QString RunDialog(QWidget* owner, const TFileDialogOptions& options, bool save) {
    QFileDialog dialog(owner, options.Title, options.Folder, QtNameFilters(options.Filter));
    dialog.setDefaultSuffix(options.DefaultExt);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!options.FileName.isEmpty()) dialog.selectFile(options.FileName);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted) return QString();
    return dialog.selectedFiles().value(0);
}
} // namespace

QString QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') +
                       u')';
    return filters.join(QStringLiteral(";;"));
}

QString TQtMapEditorUi::AskOpenFile(QWidget* owner, const TFileDialogOptions& options) {
    return RunDialog(owner, options, false);
}

QString TQtMapEditorUi::AskSaveFile(QWidget* owner, const TFileDialogOptions& options) {
    return RunDialog(owner, options, true);
}

void TQtMapEditorUi::ShowMessage(QWidget* owner, const QString& text) {
    QMessageBox::information(owner, kAppTitle, text);
}

void TQtMapEditorUi::OpenUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}
