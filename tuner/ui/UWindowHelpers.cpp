#include "UWindowHelpers.h"

#include <QApplication>
#include <QFileDialog>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QFont TunerWindowFont() {
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

void CentreOnOwner(QWidget& Window) {
    const QWidget* owner = Window.parentWidget() ? Window.parentWidget()->window() : nullptr;
    QScreen* screen = owner ? owner->screen() : Window.screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QPoint centre =
        owner && owner->isVisible() ? owner->frameGeometry().center() : area.center();
    QRect frame = Window.frameGeometry();
    frame.moveCenter(centre);
    if (area.isValid()) {
        // Keep the title bar reachable when the owner hangs over a screen edge.
        frame.moveLeft(std::clamp(frame.left(), area.left(),
                                  std::max(area.left(), area.right() - frame.width() + 1)));
        frame.moveTop(std::clamp(frame.top(), area.top(),
                                 std::max(area.top(), area.bottom() - frame.height() + 1)));
    }
    Window.move(frame.topLeft());
}

QString ExecOpenDialog(QWidget* Parent, const TFileDialogRequest& Request) {
    QFileDialog dialog(Parent, Request.Title, Request.InitialDir, Request.Filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(Request.FileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setDefaultSuffix(Request.DefaultExt);
    if (!Request.FileName.isEmpty()) dialog.selectFile(Request.FileName);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
}

QString ExecSaveDialog(QWidget* Parent, const TFileDialogRequest& Request) {
    QFileDialog dialog(Parent, Request.Title, Request.InitialDir, Request.Filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(Request.DefaultExt);
    if (!Request.FileName.isEmpty()) dialog.selectFile(Request.FileName);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().first()
               : QString();
}

QString TQtFolderDialog::BrowseForFolder(const QString& Title, const QString& InitialFolder) {
    return QFileDialog::getExistingDirectory(Parent, Title, InitialFolder,
                                             QFileDialog::ShowDirsOnly);
}
