#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// One file dialog: title, filter in "Description|*.ext" form, default extension without the dot,
// the folder it opens in and the proposed file name.
struct TFileDialogOptions {
    QString Title;
    QString Filter;
    QString DefaultExt;
    QString Folder;
    QString FileName;
};

// What the window asks of the user and the desktop; the program shows real dialogs, tests fake
// them so every flow runs headless.
class TMapEditorUi {
public:
    virtual ~TMapEditorUi() = default;
    // The chosen existing file, or an empty text when the user cancels.
    virtual QString AskOpenFile(QWidget* owner, const TFileDialogOptions& options) = 0;
    // The chosen file to write (overwriting confirmed), or an empty text.
    virtual QString AskSaveFile(QWidget* owner, const TFileDialogOptions& options) = 0;
    // A modal box with one OK button.
    virtual void ShowMessage(QWidget* owner, const QString& text) = 0;
    virtual void OpenUrl(const QUrl& url) = 0;
};

// Real dialogs, message boxes and the desktop's URL handler.
class TQtMapEditorUi : public TMapEditorUi {
public:
    QString AskOpenFile(QWidget* owner, const TFileDialogOptions& options) override;
    QString AskSaveFile(QWidget* owner, const TFileDialogOptions& options) override;
    void ShowMessage(QWidget* owner, const QString& text) override;
    void OpenUrl(const QUrl& url) override;
};

// "Description|*.ext|..." as Qt's name filters ("Description (*.ext)").
QString QtNameFilters(const QString& filter);
