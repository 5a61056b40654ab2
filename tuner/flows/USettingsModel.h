#pragma once

#include "IUserDialogs.h"
#include "UObjSessions.h"
#include "UObjSettings.h"
#include "UPortList.h"
#include "USelectFolder.h"
#include "USettingsTable.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// What the settings window's logic needs of the windows: the folder dialog, the open dialog of
// the unpacker button, and the main window's colour scales, recomputed after applying.
class ISettingsView : public virtual IUserDialogs {
public:
    virtual void RecalcGridColors(bool Refresh) = 0;
};

// A spin field's value, kept inside its range.
struct TSpinField {
    int Min = 0;
    int Max = 0;
    int Step = 1;
    int Value = 0;

    // A value outside the range is shown as the nearest limit.
    void Load(int value);
    // What the field does with typed text when it loses focus: a number outside the range is
    // pulled to the nearest limit, text that is no number counts as the minimum.
    void Type(const QString& text);
};

// One entry of the port list: "COM n" (Number n, no Device) or a device path.
struct TPortEntry {
    QString Text;
    int Number = 0;
    QString Device;
};

struct TColumnItem {
    QString Caption;
    bool Checked = false;
    bool Enabled = true; // the always-written columns are checked and disabled
};

// A spin field or check box of the window and the setting it edits.
struct TSettingField {
    const TSettingDesc* Desc = nullptr;
    TSpinField Spin;
    bool Checked = false;
};

// The settings window's controls as values: LoadControls fills them from the settings at every
// showing, StoreControls writes them back ("Применить", and "Ок" before closing); "Отмена"
// stores nothing. The window mirrors these fields in its widgets and calls the setters below
// for the controls whose change does more than keep a value.
class TSettingsModel {
    TObjSettings& Settings;
    ISettingsView& View;
    const bool DebugPage;
    // Declared before the named fields below, which refer into it.
    std::vector<TSettingField> Fields;

public:
    TSettingsModel(TObjSettings& Settings, ISettingsView& View);
    TSettingsModel(const TSettingsModel&) = delete;
    TSettingsModel& operator=(const TSettingsModel&) = delete;

    // Every spin field and check box, in the order of the settings table; LoadControls and
    // StoreControls move them all. The named ones below are these.
    const std::vector<TSettingField>& SettingFields() const { return Fields; }

    // "COM порт"
    std::vector<TPortEntry> PortItems;
    int PortIndex = -1;
    QStringList SpeedItems;
    int SpeedIndex = -1;
    QStringList SpeedDiagItems;
    int SpeedDiagIndex = -1;
    TSpinField& TimeOutsRead;
    TSpinField& TimeOutsWrite;
    TSpinField& TimeOutsQuery;
    TSpinField& AttempQuery;
    TSpinField& AttempRecconect;

    // "Обучение"
    TSpinField& RpmDrosCycleCount;
    TSpinField& RpmDrosRadiusRPM;
    TSpinField& RpmDrosRadiusDros;
    TSpinField& O2CycleCount;
    // The track bar of "Станционарность по ДК" and the read-only box beside it.
    int SwitchMin = 0;
    int SwitchMax = 1;
    int SwitchPosition = 0;
    QString SwitchText = QStringLiteral("0");
    bool& O2LastCycle;
    TSpinField& MinHit;
    TSpinField& Twat;
    TSpinField& AdsorberTail;

    // "Логи"
    QString LogDirText;
    TSpinField& LogMaxCount;
    bool& LogAutoSave;
    QStringList FormatItems;
    int FormatIndex = 0;
    std::array<TColumnItem, 49> Columns;
    // "Выделить все": not loaded from the settings; keeps its state between showings.
    bool SelectAll = false;

    // "Сессии"
    QString SessionDirText;
    TSpinField& SessionMaxCount;
    bool& AutoOpen;

    // "Прошивка"
    bool& TryUnpack;
    QString UnpackerProgText;

    // "Отладка"
    bool& SaveComLog;
    bool& DebugDiagThread;
    TSpinField& DataInterval;

    // "Широкополосный ДК": the first port entry is "нет" (no wideband).
    std::vector<TPortEntry> WidebandPortItems;
    int WidebandPortIndex = 0;
    QStringList WidebandProtocolItems;
    int WidebandProtocolIndex = 0;
    double WidebandStoich = 14.7; // the fuel's stoichiometric AFR, 6 to 20
    TSpinField& WidebandDelay;    // its minimum, -1, is "авто"
    // What this run estimated of the delay, for the line under the delay field.
    QString WidebandDelayNote() const;
    // A device typed into the wideband's port field; empty text or "нет" turns it off.
    int SetWidebandPortText(const QString& Text);

    // The ports the system reports, offered after "COM 1".."COM 10" from the next LoadControls:
    // USB adapters first, each with what the system knows of it; legacy ports without
    // hardware only when the settings name one.
    void SetFoundPorts(const std::vector<TPortInfo>& Ports);

    void LoadControls();
    void StoreControls();

    // The controlled-cycles field and the track bar: both keep the bar's range and box right.
    void SetO2CycleCount(int Value);
    void SetSwitchPosition(int Position);
    void UpdateSwitchRange();
    // "Выделить все": every enabled item follows the box.
    void SetSelectAll(bool Checked);
    void SetColumnChecked(int Column, bool Checked);

    // A port typed into the list's edit field: "COM n", a listed entry's text or device, or a
    // device path, which gets an entry of its own. Empty text changes nothing. The result is
    // the entry now selected.
    int SetPortText(const QString& Text);
    // A note for the window to show beside the list when the selected device path does not
    // exist now (it is stored all the same: the adapter may be plugged in later); else empty.
    QString PortProblem() const;

    // The "..." buttons: true when the shown text changed. Nothing is stored before applying.
    bool BrowseLogDir();
    bool BrowseSessionDir();
    bool BrowseUnpacker();
    TFileDialogRequest UnpackerDialog() const;

    // "Отладка" exists only when Debug / Enabled was on when the window was created; "COM
    // порт", "Логи" and "Сессии" are hidden while diagnostics run (the main window tells).
    bool PageVisible(TSettingsPage Page) const;
    void SetDiagnosticRunning(bool Running);
    // "Опции": the first visible page among "COM порт", "Обучение", "Логи", "Прошивка".
    TSettingsPage PageForOptions() const;
    static QString PageCaption(TSettingsPage Page);

private:
    bool DiagnosticRunning = false;
    std::vector<TPortInfo> FoundPorts;

    void LoadPort();
    void StorePort();
    void LoadWideband();
    void StoreWideband();
    int AddPortEntry(const TPortEntry& Entry);
    // The entry of a device path: a link such as /dev/serial/by-id/... shows what the system
    // knows of the device it leads to, and keeps its own path.
    TPortEntry DeviceEntry(const QString& Device) const;
    // The window's field of the setting kept in Field.
    TSettingField& FieldOf(const void* Field);
    TSpinField& SpinOf(const int32_t& Field) { return FieldOf(&Field).Spin; }
    bool& CheckOf(const bool& Field) { return FieldOf(&Field).Checked; }
};

// A speed list: the entry whose text is the speed, appended when there is none.
int SelectOrAppend(QStringList& Items, const QString& Text);
