#pragma once

#include "UFlowMaker.h"
#include "USettingsModel.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class TSpinEdit;

// The settings window: seven pages drawn from TSettingsModel. Every showing loads the controls
// from the settings; "Применить" and "Ок" store them.
class TFSettings : public QDialog, public ISettingsView, public TUserDialogsRelay {
    Q_OBJECT
public:
    // MakeModel: the window's logic on the settings, knowing whether the link runs. Recalc: the
    // main window's colour scales after applying. Dialogs: the folder and open dialogs.
    TFSettings(const TFlowMaker<TSettingsModel, ISettingsView>& MakeModel,
               std::function<void(bool)> Recalc, IUserDialogs& Dialogs, QWidget* Parent = nullptr);
    ~TFSettings() override;

    TSettingsModel& Model() { return SettingsModel; }
    // Makes Page the current one (the caller shows the window).
    void SelectPage(TSettingsPage Page);
    TSettingsPage CurrentPage() const;
    bool PageShown(TSettingsPage Page) const;
    // The link started or stopped: the pages that cannot change while it runs hide or show.
    void SetDiagnosticRunning(bool Running);

    // "Применить" without the button: widgets to the model, the model to the settings.
    void Apply();

    // The spin field or check box that edits Desc, and the widget of a page: tests check that
    // every setting the table places on a page is edited there.
    QWidget* FieldWidget(const TSettingDesc& Desc) const;
    QWidget* PageWidget(TSettingsPage Page) const;

    void RecalcGridColors(bool Refresh) override;

    // The controls, for tests.
    QTabWidget* Pages = nullptr;
    QComboBox* Port = nullptr;
    QLabel* PortNote = nullptr;
    QComboBox* Speed = nullptr;
    QComboBox* SpeedDiag = nullptr;
    TSpinEdit* TimeOutsRead = nullptr;
    TSpinEdit* TimeOutsWrite = nullptr;
    TSpinEdit* TimeOutsQuery = nullptr;
    TSpinEdit* AttempQuery = nullptr;
    TSpinEdit* AttempRecconect = nullptr;
    TSpinEdit* RpmDrosCycleCount = nullptr;
    TSpinEdit* RpmDrosRadiusRPM = nullptr;
    TSpinEdit* RpmDrosRadiusDros = nullptr;
    TSpinEdit* O2CycleCount = nullptr;
    QSlider* Switch = nullptr;
    QLineEdit* SwitchBox = nullptr;
    QCheckBox* O2LastCycle = nullptr;
    TSpinEdit* MinHit = nullptr;
    TSpinEdit* Twat = nullptr;
    TSpinEdit* AdsorberTail = nullptr;
    QLineEdit* LogDir = nullptr;
    QPushButton* LogDirButton = nullptr;
    TSpinEdit* LogMaxCount = nullptr;
    QCheckBox* LogAutoSave = nullptr;
    QComboBox* Format = nullptr;
    QListWidget* ColumnList = nullptr;
    QCheckBox* SelectAll = nullptr;
    QLineEdit* SessionDir = nullptr;
    QPushButton* SessionDirButton = nullptr;
    TSpinEdit* SessionMaxCount = nullptr;
    QCheckBox* AutoOpen = nullptr;
    QCheckBox* TryUnpack = nullptr;
    QLineEdit* UnpackerProg = nullptr;
    QPushButton* UnpackerButton = nullptr;
    QCheckBox* SaveComLog = nullptr;
    QCheckBox* DebugDiagThread = nullptr;
    TSpinEdit* DataInterval = nullptr;
    QComboBox* WidebandPort = nullptr;
    QComboBox* WidebandProtocol = nullptr;
    QDoubleSpinBox* WidebandStoich = nullptr;
    TSpinEdit* WidebandDelay = nullptr;
    QLabel* WidebandDelayNote = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* ApplyButton = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    std::unique_ptr<TSettingsModel> OwnedModel;
    TSettingsModel& SettingsModel;
    std::function<void(bool)> Recalc;
    std::array<QWidget*, 7> PageWidgets{};
    // The widgets of the model's spin fields and check boxes, shown and taken all alike.
    std::vector<std::pair<TSpinField*, TSpinEdit*>> SpinEdits;
    std::vector<std::pair<bool*, QCheckBox*>> CheckBoxes;

    TSpinEdit* SpinFor(TSpinField& Field);
    QCheckBox* CheckFor(bool& Checked, const QString& Text);

    QWidget* BuildComPortPage();
    QWidget* BuildStudyPage();
    QWidget* BuildLogsPage();
    QWidget* BuildSessionsPage();
    QWidget* BuildFirmwarePage();
    QWidget* BuildDebugPage();
    QWidget* BuildWidebandPage();

    // Model to widgets and back.
    void ShowModel();
    void ShowFields();
    void ShowPorts();
    void ShowWideband();
    void ShowSwitch();
    void ShowColumns();
    void TakeWidgets();
    void UpdatePageVisibility();
};
