#pragma once

#include "UExportFlow.h"
#include "UFlowMaker.h"
#include "UUserDialogs.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The CTP export window over TExportFlow: which table, then "Экспорт". Not modal; the choice
// stays while the tuner runs.
class TFExport : public QDialog, public IExportView, public TQtUserDialogs {
    Q_OBJECT
public:
    explicit TFExport(const TFlowMaker<TExportFlow, IExportView>& MakeFlow,
                      QWidget* Parent = nullptr);

    TExportFlow& Flow() { return ExportFlow; }
    // "Экспорт": the window closes when the file was written.
    void Export();

    // The questions of the flow, answered by the tests' hooks when set.
    QString AskSaveFileName(const TFileDialogRequest& Request) override;
    void ShowMessage(const QString& Text) override;

    // Tests answer the dialog and read the messages instead of a user.
    std::function<QString(const TFileDialogRequest&)> AnswerSave;
    std::function<void(const QString&)> OnMessage;
    // An option of "Подготовка таблиц" changed: the main grid's preview follows.
    std::function<void()> OnOptionsChanged;

    QRadioButton* ChoicePcn = nullptr;
    QRadioButton* ChoiceBcn = nullptr;
    QRadioButton* ChoiceBoth = nullptr;
    QPushButton* ExportButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QCheckBox* NodeFitBox = nullptr;
    QCheckBox* TrustedOnlyBox = nullptr;
    QCheckBox* FillBox = nullptr;
    QSpinBox* FillRadiusSpin = nullptr;
    QCheckBox* SmoothBox = nullptr;
    QCheckBox* LimitBox = nullptr;
    QSpinBox* LimitSpin = nullptr;
    QLabel* CountsLabel = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    std::unique_ptr<TExportFlow> OwnedFlow;
    TExportFlow& ExportFlow;
    bool Loading = false;

    QWidget* BuildPrepareGroup();
    // The boxes from the options, and the options from the boxes.
    void ShowOptions();
    void OptionsEdited();
    void ShowCounts();
};
