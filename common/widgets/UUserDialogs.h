#pragma once

#include "IUserDialogs.h"

#include <QString>

class QWidget;

// The platform's message boxes, file and folder dialogs and the desktop's link opener, titled
// with the application's name: the one answer of both programs to IUserDialogs. Each program
// makes one and hands it to its windows. A dialog is modal over the window the user is in (a
// modal dialog first, else the active window), else over Owner.
class TQtUserDialogs : public IUserDialogs {
public:
    explicit TQtUserDialogs(QWidget* Owner = nullptr) : Owner(Owner) {}
    // The program's main window, once it exists.
    void SetOwner(QWidget* Window) { Owner = Window; }

    bool AskYesNo(const QString& Text) override;
    void ShowMessage(const QString& Text) override;
    QString AskSaveFileName(const TFileDialogRequest& Request) override;
    QString AskOpenFileName(const TFileDialogRequest& Request) override;
    QString BrowseForFolder(const QString& Title, const QString& InitialFolder) override;
    void OpenLink(const QUrl& Link) override;

private:
    QWidget* Owner;
    QWidget* Parent() const;
};

// A message's line breaks as a message box shows them: "\r", "\r\n" and "\n\r" are one each.
QString MessageBoxText(const QString& Text);
