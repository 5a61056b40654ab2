#pragma once

#include <QString>

// What a file dialog is asked to show.
struct TFileDialogRequest {
    QString Title;
    QString FileName; // proposed name, without folder
    QString InitialDir;
    QString Filter;     // Qt form: "Файл сесии (*.ini.sess)"
    QString DefaultExt; // without the dot
    bool FileMustExist = false;
};

// The questions a flow puts to the user: modal, answered before the call returns. The windows
// implement it once; tests fake it, so every flow runs without a display. "\r" in a text is a
// line break.
class IUserDialogs {
public:
    virtual ~IUserDialogs() = default;
    virtual bool AskYesNo(const QString& Text) = 0;
    virtual void ShowMessage(const QString& Text) = 0;
    // The chosen path, or an empty text when the user cancels.
    virtual QString AskSaveFileName(const TFileDialogRequest& Request) = 0;
    virtual QString AskOpenFileName(const TFileDialogRequest& Request) = 0;
};
