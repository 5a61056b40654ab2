#pragma once

#include "IUserDialogs.h"

#include <QString>

class QWidget;

// The platform's message boxes and file dialogs, modal over Parent, titled with the
// application's name: the one answer of both programs to IUserDialogs. A window that is a
// flow's view inherits it and overrides only what its tests answer themselves.
class TQtUserDialogs : public virtual IUserDialogs {
public:
    explicit TQtUserDialogs(QWidget* Parent) : Parent(Parent) {}

    bool AskYesNo(const QString& Text) override;
    void ShowMessage(const QString& Text) override;
    QString AskSaveFileName(const TFileDialogRequest& Request) override;
    QString AskOpenFileName(const TFileDialogRequest& Request) override;

private:
    QWidget* Parent;
};

// A message's line breaks as a message box shows them: "\r", "\r\n" and "\n\r" are one each.
QString MessageBoxText(const QString& Text);
