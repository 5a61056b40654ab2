#pragma once

#include "UExportFlow.h"

#include <QDialog>
#include <array>
#include <functional>

class QPushButton;
class QRadioButton;

// The CTP export window over TExportFlow: which table, then "Экспорт". Not modal; the choice
// stays while the tuner runs.
class TFExport : public QDialog, public IExportView {
    Q_OBJECT
public:
    TFExport(TTunerState& State, QWidget* Parent = nullptr);

    TExportFlow& Flow() { return ExportFlow; }
    // "Экспорт": the window closes when the file was written.
    void Export();

    // IExportView
    QString AskSaveFileName(const TFileDialogRequest& Request) override;
    void ShowMessage(const QString& Text) override;

    // Tests answer the dialog and read the messages instead of a user.
    std::function<QString(const TFileDialogRequest&)> AnswerSave;
    std::function<void(const QString&)> OnMessage;

    QRadioButton* ChoicePcn = nullptr;
    QRadioButton* ChoiceBcn = nullptr;
    QRadioButton* ChoiceBoth = nullptr;
    QPushButton* ExportButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TExportFlow ExportFlow;
};
