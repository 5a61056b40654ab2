#pragma once

#include "IMainWindow.h"
#include "UStudyPanel.h"

#include <QStringList>
#include <deque>
#include <map>
#include <vector>

// The widgets as the main flow sees them: records what is shown, answers questions from a
// queue (No when it runs dry).
class TFakeMainWindow : public IMainWindow {
public:
    std::deque<bool> Answers;
    QStringList Questions;
    QStringList Messages;
    QString Caption;
    int Captions = 0;
    std::map<int, QString> Panels;
    int GridViews = 0;
    int Repaints = 0;
    int SelCol = -1, SelRow = -1;
    TCurrentPointTexts Point;
    int PointShows = 0;
    TStatusLine Line;
    int PanelsShown = 0;
    bool Running = false;
    int MenusClosed = 0;
    QString OpenAnswer, SaveAnswer; // the file dialogs' answers; cancelled when empty
    int MapChoosers = 0;
    std::vector<TRelearnProgress> Progress;
    QByteArray Picture;

    bool AskYesNo(const QString& text) override {
        Questions << text;
        if (Answers.empty()) return false;
        const bool a = Answers.front();
        Answers.pop_front();
        return a;
    }
    void ShowMessage(const QString& text) override { Messages << text; }
    QString AskSaveFileName(const TFileDialogRequest&) override { return SaveAnswer; }
    QString AskOpenFileName(const TFileDialogRequest&) override { return OpenAnswer; }
    QString BrowseForFolder(const QString&, const QString&) override { return QString(); }
    void OpenLink(const QUrl&) override {}
    void ShowCaption(const QString& c) override {
        Caption = c;
        ++Captions;
    }
    void ShowStatusPanel(TStatusPanel panel, const QString& text) override {
        Panels[static_cast<int>(panel)] = text;
    }
    void ShowGridView() override { ++GridViews; }
    void RepaintGrid() override { ++Repaints; }
    void SelectGridCell(int col, int row) override {
        SelCol = col;
        SelRow = row;
    }
    void ShowCurrentPoint(const TCurrentPointTexts& t) override {
        Point = t;
        ++PointShows;
    }
    void ShowStudyPanel(const TStudyPanel&) override { ++PanelsShown; }
    void ShowStatusLine(const TStatusLine& l) override { Line = l; }
    void ShowDiagnosticRunning(bool r) override { Running = r; }
    void CloseMenus() override { ++MenusClosed; }
    void ShowMapChooser() override { ++MapChoosers; }
    void ShowRelearnProgress(const TRelearnProgress& p) override { Progress.push_back(p); }
    QByteArray GridPicture() override { return Picture; }
    TEditMenu Edit; // "Правка" as last shown
    void ShowEditMenu(const TEditMenu& m) override { Edit = m; }
};
