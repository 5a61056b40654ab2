#include "UUserDialogs.h"

#include <QApplication>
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

bool TQtUserDialogs::AskYesNo(const QString& Text) {
    return QMessageBox::question(Parent, QApplication::applicationName(), MessageBoxText(Text),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void TQtUserDialogs::ShowMessage(const QString& Text) {
    QMessageBox::information(Parent, QApplication::applicationName(), MessageBoxText(Text));
}

QString TQtUserDialogs::AskSaveFileName(const TFileDialogRequest& Request) {
    return ExecFileDialog(Parent, Request, true);
}

QString TQtUserDialogs::AskOpenFileName(const TFileDialogRequest& Request) {
    return ExecFileDialog(Parent, Request, false);
}
