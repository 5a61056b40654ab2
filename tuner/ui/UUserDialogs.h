#pragma once

#include "IUserDialogs.h"

class QWidget;

// The platform's message boxes and file dialogs, modal over Parent, for every flow.
class TQtUserDialogs : public IUserDialogs {
public:
    explicit TQtUserDialogs(QWidget* Parent) : Parent(Parent) {}

    bool AskYesNo(const QString& Text) override;
    void ShowMessage(const QString& Text) override;
    QString AskSaveFileName(const TFileDialogRequest& Request) override;
    QString AskOpenFileName(const TFileDialogRequest& Request) override;

private:
    QWidget* Parent;
};

// The same file dialogs for windows that answer one kind of question only.
QString ExecOpenDialog(QWidget* Parent, const TFileDialogRequest& Request);
QString ExecSaveDialog(QWidget* Parent, const TFileDialogRequest& Request);
