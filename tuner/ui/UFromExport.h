#pragma once

#include "UExportFlow.h"
#include "UFlowMaker.h"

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
class TFExport : public QDialog, public IExportView, public TUserDialogsRelay {
    Q_OBJECT
public:
    // Dialogs: the save dialog and the messages. OptionsChanged: an option of "Подготовка
    // таблиц" changed (the main grid's preview follows).
    TFExport(const TFlowMaker<TExportFlow, IExportView>& MakeFlow, IUserDialogs& Dialogs,
             std::function<void()> OptionsChanged = {}, QWidget* Parent = nullptr);

    TExportFlow& Flow() { return ExportFlow; }
    // "Экспорт": the window closes when the file was written.
    void Export();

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
    std::function<void()> OptionsChanged;
    bool Loading = false;

    QWidget* BuildPrepareGroup();
    // The boxes from the options, and the options from the boxes.
    void ShowOptions();
    void OptionsEdited();
    void ShowCounts();
};
