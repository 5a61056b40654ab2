#include "UUserDialogs.h"

#include "UProgramInfo.h"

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

QString ExecOpenDialog(QWidget* Parent, const TFileDialogRequest& Request) {
    return ExecFileDialog(Parent, Request, false);
}

QString ExecSaveDialog(QWidget* Parent, const TFileDialogRequest& Request) {
    return ExecFileDialog(Parent, Request, true);
}

bool TQtUserDialogs::AskYesNo(const QString& Text) {
    return QMessageBox::question(Parent, QString::fromLatin1(ProgramName), Text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void TQtUserDialogs::ShowMessage(const QString& Text) {
    QString text = Text;
    text.replace(u'\r', u'\n');
    QMessageBox::information(Parent, QString::fromLatin1(ProgramName), text);
}

QString TQtUserDialogs::AskSaveFileName(const TFileDialogRequest& Request) {
    return ExecSaveDialog(Parent, Request);
}

QString TQtUserDialogs::AskOpenFileName(const TFileDialogRequest& Request) {
    return ExecOpenDialog(Parent, Request);
}
