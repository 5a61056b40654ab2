#pragma once

#include "UObjSessions.h"

// A session view for tools without a window: every question is answered No, every dialog is
// cancelled, messages are kept for the caller to print.
class TSilentSessionView : public ISessionView {
public:
    QStringList Messages;

    bool AskYesNo(const QString& text) override {
        Messages.append(text);
        return false;
    }
    void ShowMessage(const QString& text) override { Messages.append(text); }
    QString AskSaveFileName(const TFileDialogRequest&) override { return QString(); }
    QString AskOpenFileName(const TFileDialogRequest&) override { return QString(); }
    void ModelChanged() override {}
    void PointChanged(int) override {}
};
