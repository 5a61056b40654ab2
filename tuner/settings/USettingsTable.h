#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <variant>

class TObjSettings;

// The pages of the settings window.
enum class TSettingsPage { ComPort, Study, Logs, Sessions, Firmware, Debug, Wideband };

enum class TSettingType {
    Integer,
    Boolean,
    Text,
    // A text that ends with the path separator after loading.
    Folder,
    // The 49 log-column switches, one key per column: the key, ".", the column in decimal.
    Columns,
    // True: the column keys are not read and every column is on. Read with the fallback true,
    // not the value in memory, and always written as false: from the second start on, the
    // column keys decide.
    AllColumns,
};

// How the settings window edits a setting.
enum class TSettingControl {
    None,     // the file only, or changed as a side effect of other actions
    Spin,     // a spin field kept inside Min..Max, in steps of Step
    Check,    // a check box
    List,     // a drop-down list; Min..Max are the values its positions stand for
    TrackBar, // the bar of "Станционарность по ДК", whose range follows the cycles
    Folder,   // a read-only folder text with a "..." button
    File,     // a read-only file path with a "..." button
    ColumnList, // the check list of the log columns
    MainWindow, // a check box or menu item of the main window, not the settings window
};

// Where a default that is not a fixed value comes from.
enum class TSettingOrigin {
    Fixed,      // Default (integers and booleans) or an empty text
    WindowLeft, // the main window's placement when the settings are created
    WindowTop,
    WindowWidth,
    WindowHeight,
    ProgramFolder, // the program folder, plus SubFolder when that folder exists there
    ProgramFile,   // the program folder plus SubFolder, whether or not it exists
};

using TLogColumnSwitches = std::array<bool, 49>;
// The member of TObjSettings that a setting is kept in.
using TSettingRef = std::variant<int32_t*, bool*, QString*, TLogColumnSwitches*>;

// One setting of config.ini: where it is in the file, what it holds, its default and how the
// settings window shows it. The table of these drives the load, the save, the settings model
// and the window's fields.
struct TSettingDesc {
    const char* Section = "";
    const char* Key = "";
    TSettingType Type = TSettingType::Integer;
    TSettingRef (*Field)(TObjSettings&) = nullptr;
    int Default = 0;
    TSettingOrigin Origin = TSettingOrigin::Fixed;
    // ProgramFolder and ProgramFile: the part after the program folder, "/" between names.
    const char* SubFolder = nullptr;
    // Folder: one that does not exist after loading becomes the working folder.
    bool WorkingIfMissing = false;
    TSettingControl Control = TSettingControl::None;
    TSettingsPage Page = TSettingsPage::ComPort;
    int Min = 0;
    int Max = 0;
    int Step = 1;
};

// Every setting, in the order the save writes them. A new setting is a member of its
// section's record in TObjSettings plus one row here; a spin field or check box also gets its
// place in the settings window's builder, which takes its limits from the row.
std::span<const TSettingDesc> SettingsTable();

// The key of a setting; for Columns, the key of one column.
QString SettingKey(const TSettingDesc& Desc, int Column = -1);

// The setting kept in Field, a member of Settings; null when no setting is kept there.
const TSettingDesc* FindSetting(TObjSettings& Settings, const void* Field);
