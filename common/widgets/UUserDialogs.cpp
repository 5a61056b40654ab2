#include "UUserDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace {
QString ExecFileDialog(QWidget* Parent, const TFileDialogRequest& Request, bool Save) {
    QFileDialog dialog(Parent, Request.Title, Request.InitialDir, Request.Filter);
    dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!Save)
        dialog.setFileMode(Request.FileMustExist ? QFileDialog::ExistingFile
                                                 : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setDefaultSuffix(Request.DefaultExt);
    if (!Request.FileName.isEmpty()) dialog.selectFile(Request.FileName);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
}
} // namespace

QString MessageBoxText(const QString& Text) {
    QString text = Text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QWidget* TQtUserDialogs::Parent() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return Owner;
}

bool TQtUserDialogs::AskYesNo(const QString& Text) {
    return QMessageBox::question(Parent(), QApplication::applicationName(), MessageBoxText(Text),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void TQtUserDialogs::ShowMessage(const QString& Text) {
    QMessageBox::information(Parent(), QApplication::applicationName(), MessageBoxText(Text));
}

QString TQtUserDialogs::AskSaveFileName(const TFileDialogRequest& Request) {
    return ExecFileDialog(Parent(), Request, true);
}

QString TQtUserDialogs::AskOpenFileName(const TFileDialogRequest& Request) {
    return ExecFileDialog(Parent(), Request, false);
}

QString TQtUserDialogs::BrowseForFolder(const QString& Title, const QString& InitialFolder) {
    return QFileDialog::getExistingDirectory(Parent(), Title, InitialFolder,
                                             QFileDialog::ShowDirsOnly);
}

void TQtUserDialogs::OpenLink(const QUrl& Link) {
    QDesktopServices::openUrl(Link);
}
