#pragma once

#include "IUserDialogs.h"

#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <vector>

// The user, for flows and windows under test: answers come from queues (DryAnswer, and a
// cancelled dialog, once they run dry); everything asked, shown and opened is recorded in order.
class TFakeUserDialogs : public virtual IUserDialogs {
public:
    std::deque<bool> Answers;        // AskYesNo
    bool DryAnswer = false;          // AskYesNo's once Answers runs dry
    std::deque<QString> OpenAnswers; // AskOpenFileName
    std::deque<QString> SaveAnswers; // AskSaveFileName
    std::deque<QString> FolderAnswers;
    QStringList Questions, Messages;
    QStringList Calls; // "open" and "save" among what the fakes that extend this one record
    std::vector<TFileDialogRequest> Dialogs;
    QStringList FolderTitles, FolderStarts;
    std::vector<QUrl> Links;
    // What the user does elsewhere while a file dialog is open (the program's events go on).
    std::function<void()> WhileFileDialog;

    bool AskYesNo(const QString& Text) override {
        Questions.append(Text);
        return Next(Answers, DryAnswer);
    }
    void ShowMessage(const QString& Text) override { Messages.append(Text); }
    QString AskOpenFileName(const TFileDialogRequest& Request) override {
        Dialogs.push_back(Request);
        Calls.append(QStringLiteral("open"));
        if (WhileFileDialog) WhileFileDialog();
        return Next(OpenAnswers, QString());
    }
    QString AskSaveFileName(const TFileDialogRequest& Request) override {
        Dialogs.push_back(Request);
        Calls.append(QStringLiteral("save"));
        if (WhileFileDialog) WhileFileDialog();
        return Next(SaveAnswers, QString());
    }
    QString BrowseForFolder(const QString& Title, const QString& InitialFolder) override {
        FolderTitles.append(Title);
        FolderStarts.append(InitialFolder);
        return Next(FolderAnswers, QString());
    }
    void OpenLink(const QUrl& Link) override { Links.push_back(Link); }

private:
    template <typename T> static T Next(std::deque<T>& Queue, T Otherwise) {
        if (Queue.empty()) return Otherwise;
        T a = std::move(Queue.front());
        Queue.pop_front();
        return a;
    }
};
