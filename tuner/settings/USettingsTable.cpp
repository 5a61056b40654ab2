#include "USettingsTable.h"

#include "UObjSettings.h"

namespace {
using T = TSettingType;
using C = TSettingControl;
using O = TSettingOrigin;
using P = TSettingsPage;

// The member Group.Member of TObjSettings.
template <auto Group, auto Member> TSettingRef F(TObjSettings& s) {
    return &((s.*Group).*Member);
}

using S = TObjSettings;
using Com = TSettingsComPort;
using Dbg = TSettingsDebug;
using Ui = TSettingsInterfaceUser;
using Stu = TSettingsStudy;
using Ctl = TSettingsControl;
using Pth = TSettingsPathes;
using Ses = TSettingsSession;
using Imp = TSettingsCtpImport;
using Lg = TSettingsLog;
using Wb = TSettingsWideband;

// A learning condition's switch: a check box of the main window, on by default.
constexpr TSettingDesc Condition(const char* Key, TSettingRef (*Field)(TObjSettings&)) {
    return {.Section = "Control",
            .Key = Key,
            .Type = T::Boolean,
            .Field = Field,
            .Default = 1,
            .Control = C::MainWindow};
}

// The main window's placement: no control, the window's own bounds by default.
constexpr TSettingDesc Placement(const char* Key, TSettingRef (*Field)(TObjSettings&), O Origin) {
    return {.Section = "InterfaceUser",
            .Key = Key,
            .Type = T::Integer,
            .Field = Field,
            .Origin = Origin};
}

// A folder of the program folder (SubFolder when that exists), kept after loading as written.
constexpr TSettingDesc Folder(const char* Key, TSettingRef (*Field)(TObjSettings&),
                              const char* SubFolder = nullptr) {
    return {.Section = "Pathes",
            .Key = Key,
            .Type = T::Folder,
            .Field = Field,
            .Origin = O::ProgramFolder,
            .SubFolder = SubFolder};
}

// A folder of logs or sessions: it must exist, and the window lets the user choose it.
constexpr TSettingDesc ChosenFolder(const char* Key, TSettingRef (*Field)(TObjSettings&),
                                    const char* SubFolder, P Page) {
    TSettingDesc d = Folder(Key, Field, SubFolder);
    d.WorkingIfMissing = true;
    d.Control = C::Folder;
    d.Page = Page;
    return d;
}

// clang-format off
const TSettingDesc kTable[] = {
    {.Section = "ComPort", .Key = "Speed", .Type = T::Integer, .Field = F<&S::ComPort, &Com::Speed>,
     .Default = 10400, .Control = C::List, .Page = P::ComPort},
    {.Section = "ComPort", .Key = "SpeedDiag", .Type = T::Integer,
     .Field = F<&S::ComPort, &Com::SpeedDiag>, .Default = 10400, .Control = C::List,
     .Page = P::ComPort},
    {.Section = "ComPort", .Key = "Port", .Type = T::Integer, .Field = F<&S::ComPort, &Com::Port>,
     .Default = 1, .Control = C::List, .Page = P::ComPort, .Min = 1, .Max = 10},
    {.Section = "ComPort", .Key = "AttempQuery", .Type = T::Integer,
     .Field = F<&S::ComPort, &Com::AttempQuery>, .Default = 3, .Control = C::Spin,
     .Page = P::ComPort, .Min = 0, .Max = 99},
    {.Section = "ComPort", .Key = "AttempRecconect", .Type = T::Integer,
     .Field = F<&S::ComPort, &Com::AttempRecconect>, .Default = 3, .Control = C::Spin,
     .Page = P::ComPort, .Min = 0, .Max = 99},
    {.Section = "ComPort", .Key = "TimeOuts.Query", .Type = T::Integer,
     .Field = F<&S::ComPort, &Com::TimeOutsQuery>, .Default = 100, .Control = C::Spin,
     .Page = P::ComPort, .Min = 50, .Max = 4500, .Step = 20},
    {.Section = "ComPort", .Key = "TimeOuts.Write", .Type = T::Integer,
     .Field = F<&S::ComPort, &Com::TimeOutsWrite>, .Default = 300, .Control = C::Spin,
     .Page = P::ComPort, .Min = 100, .Max = 5000, .Step = 20},
    {.Section = "ComPort", .Key = "TimeOuts.Read", .Type = T::Integer,
     .Field = F<&S::ComPort, &Com::TimeOutsRead>, .Default = 300, .Control = C::Spin,
     .Page = P::ComPort, .Min = 100, .Max = 5000, .Step = 20},
    // A device path typed into the port list or chosen from the ports found; empty: Port.
    {.Section = "ComPort", .Key = "Device", .Type = T::Text, .Field = F<&S::ComPort, &Com::Device>,
     .Control = C::List, .Page = P::ComPort},

    // Enabled shows the debug page; it is set in the file only.
    {.Section = "Debug", .Key = "Enabled", .Type = T::Boolean,
     .Field = F<&S::Debug, &Dbg::Enabled>},
    {.Section = "Debug", .Key = "SaveComLog", .Type = T::Boolean,
     .Field = F<&S::Debug, &Dbg::SaveComLog>, .Control = C::Check, .Page = P::Debug},
    {.Section = "Debug", .Key = "DebugDiagThread", .Type = T::Boolean,
     .Field = F<&S::Debug, &Dbg::DebugDiagThread>, .Control = C::Check, .Page = P::Debug},
    {.Section = "Debug", .Key = "DataInterval", .Type = T::Integer,
     .Field = F<&S::Debug, &Dbg::DataInterval>, .Default = 100, .Control = C::Spin,
     .Page = P::Debug, .Min = 50, .Max = 10000, .Step = 100},

    Placement("Form.PositionX", F<&S::InterfaceUser, &Ui::FormPositionX>, O::WindowLeft),
    Placement("Form.PositionY", F<&S::InterfaceUser, &Ui::FormPositionY>, O::WindowTop),
    Placement("Form.Width", F<&S::InterfaceUser, &Ui::FormWidth>, O::WindowWidth),
    Placement("Form.Height", F<&S::InterfaceUser, &Ui::FormHeight>, O::WindowHeight),
    {.Section = "InterfaceUser", .Key = "Form.Maximize", .Type = T::Boolean,
     .Field = F<&S::InterfaceUser, &Ui::FormMaximize>},
    // The grid view: the main window's "Вид" menu and view buttons.
    {.Section = "InterfaceUser", .Key = "GridStatus", .Type = T::Integer,
     .Field = F<&S::InterfaceUser, &Ui::GridStatus>, .Default = 1, .Control = C::MainWindow},
    {.Section = "InterfaceUser", .Key = "LiveChart", .Type = T::Boolean,
     .Field = F<&S::InterfaceUser, &Ui::LiveChart>, .Control = C::MainWindow},
    {.Section = "InterfaceUser", .Key = "Grid.TrustMarks", .Type = T::Boolean,
     .Field = F<&S::InterfaceUser, &Ui::TrustMarks>, .Control = C::MainWindow},

    {.Section = "Study", .Key = "MinHit", .Type = T::Integer, .Field = F<&S::Study, &Stu::MinHit>,
     .Default = 5, .Control = C::Spin, .Page = P::Study, .Min = 2, .Max = 20},
    {.Section = "Study", .Key = "Twat", .Type = T::Integer, .Field = F<&S::Study, &Stu::Twat>,
     .Default = 80, .Control = C::Spin, .Page = P::Study, .Min = -40, .Max = 120, .Step = 10},
    {.Section = "Study", .Key = "RpmDros.CycleCount", .Type = T::Integer,
     .Field = F<&S::Study, &Stu::RpmDrosCycleCount>, .Default = 4, .Control = C::Spin,
     .Page = P::Study, .Min = 1, .Max = 10},
    {.Section = "Study", .Key = "RpmDros.RadiusRPM", .Type = T::Integer,
     .Field = F<&S::Study, &Stu::RpmDrosRadiusRPM>, .Default = 100, .Control = C::Spin,
     .Page = P::Study, .Min = 50, .Max = 100, .Step = 10},
    {.Section = "Study", .Key = "RpmDros.RadiusDros", .Type = T::Integer,
     .Field = F<&S::Study, &Stu::RpmDrosRadiusDros>, .Default = 100, .Control = C::Spin,
     .Page = P::Study, .Min = 0, .Max = 100, .Step = 10},
    {.Section = "Study", .Key = "O2.CycleCount", .Type = T::Integer,
     .Field = F<&S::Study, &Stu::O2CycleCount>, .Default = 3, .Control = C::Spin,
     .Page = P::Study, .Min = 2, .Max = 20},
    // 0 to O2.CycleCount - 1: the bar's range follows the cycles.
    {.Section = "Study", .Key = "O2.CountSwitch", .Type = T::Integer,
     .Field = F<&S::Study, &Stu::O2CountSwitch>, .Default = 1, .Control = C::TrackBar,
     .Page = P::Study, .Min = 0},
    {.Section = "Study", .Key = "O2.LastCycle", .Type = T::Boolean,
     .Field = F<&S::Study, &Stu::O2LastCycle>, .Default = 1, .Control = C::Check,
     .Page = P::Study},

    // Off (0) by default: the purge condition follows the purge flag alone.
    {.Section = "Study", .Key = "AdsorberTail", .Type = T::Integer,
     .Field = F<&S::Study, &Stu::AdsorberTail>, .Default = 0, .Control = C::Spin,
     .Page = P::Study, .Min = 0, .Max = 30},

    Condition("EngineWork", F<&S::Control, &Ctl::EngineWork>),
    Condition("StanRpmDros", F<&S::Control, &Ctl::StanRpmDros>),
    Condition("RadiusRpmDros", F<&S::Control, &Ctl::RadiusRpmDros>),
    Condition("StanO2", F<&S::Control, &Ctl::StanO2>),
    Condition("O2Start", F<&S::Control, &Ctl::O2Start>),
    Condition("Alf", F<&S::Control, &Ctl::Alf>),
    Condition("TWAT", F<&S::Control, &Ctl::TWAT>),
    Condition("Adsorber", F<&S::Control, &Ctl::Adsorber>),
    Condition("Fuel", F<&S::Control, &Ctl::Fuel>),

    Folder("CtpProgram", F<&S::Pathes, &Pth::CtpProgram>),
    ChosenFolder("LogDir", F<&S::Pathes, &Pth::LogDir>, "logs", P::Logs),
    Folder("ExportCte", F<&S::Pathes, &Pth::ExportCte>),
    ChosenFolder("SessionDir", F<&S::Pathes, &Pth::SessionDir>, "sessions", P::Sessions),
    Folder("NewMapPath", F<&S::Pathes, &Pth::NewMapPath>, "maps"),

    {.Section = "Session", .Key = "AutoOpen", .Type = T::Boolean,
     .Field = F<&S::Session, &Ses::AutoOpen>, .Default = 1, .Control = C::Check,
     .Page = P::Sessions},
    {.Section = "Session", .Key = "LastName", .Type = T::Text,
     .Field = F<&S::Session, &Ses::LastName>},
    {.Section = "Session", .Key = "MaxCount", .Type = T::Integer,
     .Field = F<&S::Session, &Ses::MaxCount>, .Default = 20, .Control = C::Spin,
     .Page = P::Sessions, .Min = 2, .Max = 999},
    {.Section = "Session", .Key = "UndoSamples", .Type = T::Integer,
     .Field = F<&S::Session, &Ses::UndoSamples>, .Default = 1000000},

    {.Section = "CtpImport", .Key = "TryUnpack", .Type = T::Boolean,
     .Field = F<&S::CtpImport, &Imp::TryUnpack>, .Default = 1, .Control = C::Check,
     .Page = P::Firmware},
    {.Section = "CtpImport", .Key = "UnpackerProg", .Type = T::Text,
     .Field = F<&S::CtpImport, &Imp::UnpackerProg>, .Origin = O::ProgramFile,
     .SubFolder = "additional/Enigma.exe", .Control = C::File, .Page = P::Firmware},

    {.Section = "Log", .Key = "AutoSave", .Type = T::Boolean, .Field = F<&S::Log, &Lg::AutoSave>,
     .Default = 1, .Control = C::Check, .Page = P::Logs},
    // Applying the settings window clears it in memory; the column list shows the columns.
    {.Section = "Log", .Key = "IsDefault", .Type = T::AllColumns,
     .Field = F<&S::Log, &Lg::IsDefault>, .Default = 1, .Control = C::ColumnList,
     .Page = P::Logs},
    {.Section = "Log", .Key = "MaxCount", .Type = T::Integer, .Field = F<&S::Log, &Lg::MaxCount>,
     .Default = 20, .Control = C::Spin, .Page = P::Logs, .Min = 2, .Max = 999},
    // 1 "ICD, Brelkor", 2 "EcuEdit".
    {.Section = "Log", .Key = "Format", .Type = T::Integer, .Field = F<&S::Log, &Lg::Format>,
     .Default = 2, .Control = C::List, .Page = P::Logs, .Min = 1, .Max = 2},
    {.Section = "Log", .Key = "ExportedValues", .Type = T::Columns,
     .Field = F<&S::Log, &Lg::ExportedValues>, .Default = 1, .Control = C::ColumnList,
     .Page = P::Logs},

    {.Section = "Wideband", .Key = "Port", .Type = T::Text, .Field = F<&S::Wideband, &Wb::Port>,
     .Control = C::List, .Page = P::Wideband},
    // 1 the Innovate serial stream, 2 a text line.
    {.Section = "Wideband", .Key = "Protocol", .Type = T::Integer,
     .Field = F<&S::Wideband, &Wb::Protocol>, .Default = 1, .Control = C::List,
     .Page = P::Wideband, .Min = 1, .Max = 2},
    // Hundredths: petrol 14.70, E85 9.76, LPG about 15.5. The window edits it in units.
    {.Section = "Wideband", .Key = "StoichAfr", .Type = T::Integer,
     .Field = F<&S::Wideband, &Wb::StoichAfr>, .Default = 1470, .Control = C::List,
     .Page = P::Wideband, .Min = 600, .Max = 2000},
    // -1: estimated from the narrowband sensor's switching while the closed loop runs.
    {.Section = "Wideband", .Key = "DelayMs", .Type = T::Integer,
     .Field = F<&S::Wideband, &Wb::DelayMs>, .Default = -1, .Control = C::Spin,
     .Page = P::Wideband, .Min = -1, .Max = 1000, .Step = 10},
    // The learning panel's tenth switch, shown while a wideband is configured.
    {.Section = "Wideband", .Key = "Condition", .Type = T::Boolean,
     .Field = F<&S::Control, &Ctl::Wideband>, .Default = 1, .Control = C::MainWindow},
};
// clang-format on
} // namespace

std::span<const TSettingDesc> SettingsTable() {
    return kTable;
}

QString SettingKey(const TSettingDesc& Desc, int Column) {
    const QString key = QLatin1String(Desc.Key);
    return Column < 0 ? key : key + u'.' + QString::number(Column);
}

const TSettingDesc* FindSetting(TObjSettings& Settings, const void* Field) {
    for (const TSettingDesc& d : kTable) {
        const void* at = std::visit([](auto* p) -> const void* { return p; }, d.Field(Settings));
        if (at == Field) return &d;
    }
    return nullptr;
}
