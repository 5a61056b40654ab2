#pragma once

#include <QString>
#include <QUrl>

// What a file dialog is asked to show.
struct TFileDialogRequest {
    QString Title;
    QString FileName; // proposed name, without folder
    QString InitialDir;
    QString Filter;     // Qt form: "Файл сесии (*.ini.sess)"
    QString DefaultExt; // without the dot
    bool FileMustExist = false;
};

// The questions a flow or a window puts to the user, and the desktop's dialogs: modal,
// answered before the call returns. The programs make the real one once (TQtUserDialogs) and
// hand it to their windows; tests fake it, so every flow and window runs without a user. "\r" in
// a text is a line break.
class IUserDialogs {
public:
    virtual ~IUserDialogs() = default;
    virtual bool AskYesNo(const QString& Text) = 0;
    virtual void ShowMessage(const QString& Text) = 0;
    // The chosen path, or an empty text when the user cancels.
    virtual QString AskSaveFileName(const TFileDialogRequest& Request) = 0;
    virtual QString AskOpenFileName(const TFileDialogRequest& Request) = 0;
    // The chosen folder, or an empty text when the user cancels. InitialFolder is selected
    // when the dialog opens.
    virtual QString BrowseForFolder(const QString& Title, const QString& InitialFolder) = 0;
    // Shows a link in the desktop's browser or viewer.
    virtual void OpenLink(const QUrl& Link) = 0;
};

// A view that puts its questions through dialogs it was given: windows and flows that are
// views inherit it, so they answer none of them themselves.
class TUserDialogsRelay : public virtual IUserDialogs {
public:
    explicit TUserDialogsRelay(IUserDialogs& Dialogs) : Dialogs(Dialogs) {}

    bool AskYesNo(const QString& Text) override { return Dialogs.AskYesNo(Text); }
    void ShowMessage(const QString& Text) override { Dialogs.ShowMessage(Text); }
    QString AskSaveFileName(const TFileDialogRequest& Request) override {
        return Dialogs.AskSaveFileName(Request);
    }
    QString AskOpenFileName(const TFileDialogRequest& Request) override {
        return Dialogs.AskOpenFileName(Request);
    }
    QString BrowseForFolder(const QString& Title, const QString& InitialFolder) override {
        return Dialogs.BrowseForFolder(Title, InitialFolder);
    }
    void OpenLink(const QUrl& Link) override { Dialogs.OpenLink(Link); }

protected:
    IUserDialogs& Dialogs;
};
