#include "UObjSettings.h"

#include "AppDir.h"
#include "IniFile.h"
#include "UFuncOther.h"
#include "UPrepareSettings.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kComPort = QStringLiteral("ComPort");
const QString kControl = QStringLiteral("Control");
const QString kStudy = QStringLiteral("Study");
const QString kDebug = QStringLiteral("Debug");
const QString kLog = QStringLiteral("Log");
const QString kSession = QStringLiteral("Session");
const QString kPathes = QStringLiteral("Pathes");
const QString kCtpImport = QStringLiteral("CtpImport");
const QString kInterfaceUser = QStringLiteral("InterfaceUser");

void ReadInt(const TIniFile& ini, const QString& s, const char* key, int32_t& v) {
    v = ini.ReadInteger(s, QLatin1String(key), v);
}
void ReadBool(const TIniFile& ini, const QString& s, const char* key, bool& v) {
    v = ini.ReadBool(s, QLatin1String(key), v);
}
void ReadText(const TIniFile& ini, const QString& s, const char* key, QString& v) {
    v = ini.ReadString(s, QLatin1String(key), v);
}
void ReadFolder(const TIniFile& ini, const char* key, QString& v) {
    v = IncludeTrailing(ini.ReadString(kPathes, QLatin1String(key), v));
}

QString ExistingOrWorkingFolder(const QString& folder) {
    if (QFileInfo(folder).isDir()) return folder;
    return IncludeTrailing(QDir::currentPath());
}
} // namespace

TObjSettings::TObjSettings(const QString& FilePath, bool AutoLoad, const QRect& WindowBounds)
    : ObjSettingsFilePath(FilePath) {
    SetDefaults(WindowBounds);
    if (AutoLoad) ConfigLoad();
}

QString TObjSettings::GetAppDir() {
    return ::GetAppDir();
}

QString TObjSettings::DefaultFilePath() {
    return GetConfigFilePath(QStringLiteral("config.ini"));
}

QString TObjSettings::PortNumberToDevice(int port) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

QString TObjSettings::PortDeviceName() const {
    return ComPort.Device.isEmpty() ? PortNumberToDevice(ComPort.Port) : ComPort.Device;
}

void TObjSettings::SetDefaults(const QRect& bounds) {
    ComPort = TSettingsComPort{};
    Control = TSettingsControl{};
    Study = TSettingsStudy{};
    Debug = TSettingsDebug{};
    Log = TSettingsLog{};
    Log.ExportedValues.fill(true);
    Session = TSettingsSession{};
    CtpImport = TSettingsCtpImport{};
    InterfaceUser = TSettingsInterfaceUser{};
    Prepare = TPrepareOptions{};
    InterfaceUser.FormPositionX = bounds.x();
    InterfaceUser.FormPositionY = bounds.y();
    InterfaceUser.FormWidth = bounds.width();
    InterfaceUser.FormHeight = bounds.height();

    const QString app = GetAppDir();
    auto sub = [&app](const char* name) {
        const QString folder = app + QLatin1String(name) + PathDelim();
        return QFileInfo(folder).isDir() ? folder : app;
    };
    Pathes.CtpProgram = app;
    Pathes.LogDir = sub("logs");
    Pathes.ExportCte = app;
    Pathes.SessionDir = sub("sessions");
    Pathes.NewMapPath = sub("maps");
    CtpImport.UnpackerProg =
        app + QStringLiteral("additional") + PathDelim() + QStringLiteral("Enigma.exe");
}

void TObjSettings::ConfigLoad() {
    if (!QFileInfo::exists(ObjSettingsFilePath)) return;
    TIniFile ini;
    if (!ini.Load(ObjSettingsFilePath)) return; // unreadable: the values in memory stay

    ReadInt(ini, kComPort, "Speed", ComPort.Speed);
    ReadInt(ini, kComPort, "SpeedDiag", ComPort.SpeedDiag);
    ReadInt(ini, kComPort, "Port", ComPort.Port);
    ReadInt(ini, kComPort, "AttempQuery", ComPort.AttempQuery);
    ReadInt(ini, kComPort, "AttempRecconect", ComPort.AttempRecconect);
    ReadInt(ini, kComPort, "TimeOuts.Query", ComPort.TimeOutsQuery);
    ReadInt(ini, kComPort, "TimeOuts.Write", ComPort.TimeOutsWrite);
    ReadInt(ini, kComPort, "TimeOuts.Read", ComPort.TimeOutsRead);
    ReadText(ini, kComPort, "Device", ComPort.Device);

    ReadBool(ini, kDebug, "Enabled", Debug.Enabled);
    ReadBool(ini, kDebug, "SaveComLog", Debug.SaveComLog);
    ReadBool(ini, kDebug, "DebugDiagThread", Debug.DebugDiagThread);
    ReadInt(ini, kDebug, "DataInterval", Debug.DataInterval);

    ReadInt(ini, kInterfaceUser, "Form.PositionX", InterfaceUser.FormPositionX);
    ReadInt(ini, kInterfaceUser, "Form.PositionY", InterfaceUser.FormPositionY);
    ReadInt(ini, kInterfaceUser, "Form.Width", InterfaceUser.FormWidth);
    ReadInt(ini, kInterfaceUser, "Form.Height", InterfaceUser.FormHeight);
    ReadBool(ini, kInterfaceUser, "Form.Maximize", InterfaceUser.FormMaximize);
    ReadBool(ini, kInterfaceUser, "LiveChart", InterfaceUser.LiveChart);
    ReadInt(ini, kInterfaceUser, "GridStatus", InterfaceUser.GridStatus);
    ReadBool(ini, kInterfaceUser, "Grid.TrustMarks", InterfaceUser.TrustMarks);

    ReadInt(ini, kStudy, "MinHit", Study.MinHit);
    ReadInt(ini, kStudy, "Twat", Study.Twat);
    ReadInt(ini, kStudy, "RpmDros.CycleCount", Study.RpmDrosCycleCount);
    ReadInt(ini, kStudy, "RpmDros.RadiusRPM", Study.RpmDrosRadiusRPM);
    ReadInt(ini, kStudy, "RpmDros.RadiusDros", Study.RpmDrosRadiusDros);
    ReadInt(ini, kStudy, "O2.CycleCount", Study.O2CycleCount);
    ReadInt(ini, kStudy, "O2.CountSwitch", Study.O2CountSwitch);
    ReadBool(ini, kStudy, "O2.LastCycle", Study.O2LastCycle);

    ReadBool(ini, kControl, "EngineWork", Control.EngineWork);
    ReadBool(ini, kControl, "StanRpmDros", Control.StanRpmDros);
    ReadBool(ini, kControl, "RadiusRpmDros", Control.RadiusRpmDros);
    ReadBool(ini, kControl, "StanO2", Control.StanO2);
    ReadBool(ini, kControl, "O2Start", Control.O2Start);
    ReadBool(ini, kControl, "Alf", Control.Alf);
    ReadBool(ini, kControl, "TWAT", Control.TWAT);
    ReadBool(ini, kControl, "Adsorber", Control.Adsorber);
    ReadBool(ini, kControl, "Fuel", Control.Fuel);

    ReadFolder(ini, "CtpProgram", Pathes.CtpProgram);
    ReadFolder(ini, "LogDir", Pathes.LogDir);
    ReadFolder(ini, "ExportCte", Pathes.ExportCte);
    ReadFolder(ini, "SessionDir", Pathes.SessionDir);
    ReadFolder(ini, "NewMapPath", Pathes.NewMapPath);

    ReadBool(ini, kSession, "AutoOpen", Session.AutoOpen);
    ReadText(ini, kSession, "LastName", Session.LastName);
    ReadInt(ini, kSession, "MaxCount", Session.MaxCount);

    ReadBool(ini, kCtpImport, "TryUnpack", CtpImport.TryUnpack);
    ReadText(ini, kCtpImport, "UnpackerProg", CtpImport.UnpackerProg);

    ReadBool(ini, kLog, "AutoSave", Log.AutoSave);
    ReadInt(ini, kLog, "MaxCount", Log.MaxCount);
    ReadInt(ini, kLog, "Format", Log.Format);
    Log.IsDefault = ini.ReadBool(kLog, QStringLiteral("IsDefault"), true);
    for (int i = 0; i < 49; ++i)
        Log.ExportedValues[static_cast<size_t>(i)] =
            Log.IsDefault || ini.ReadBool(kLog, QStringLiteral("ExportedValues.%1").arg(i), true);
    LoadPrepareOptions(ini, Prepare);

    Pathes.LogDir = ExistingOrWorkingFolder(Pathes.LogDir);
    Pathes.SessionDir = ExistingOrWorkingFolder(Pathes.SessionDir);
}

bool TObjSettings::ConfigSave() {
    TIniFile ini;
    // Unknown sections and keys of the file stay as they are.
    if (!ini.Load(ObjSettingsFilePath)) {
        SaveError = ini.Error();
        return false;
    }
    auto i = [&ini](const QString& s, const char* k, int64_t v) {
        ini.WriteInteger(s, QLatin1String(k), v);
    };
    auto b = [&ini](const QString& s, const char* k, bool v) {
        ini.WriteBool(s, QLatin1String(k), v);
    };
    auto t = [&ini](const QString& s, const char* k, const QString& v) {
        ini.WriteString(s, QLatin1String(k), v);
    };

    i(kComPort, "Speed", ComPort.Speed);
    i(kComPort, "SpeedDiag", ComPort.SpeedDiag);
    i(kComPort, "Port", ComPort.Port);
    i(kComPort, "AttempQuery", ComPort.AttempQuery);
    i(kComPort, "AttempRecconect", ComPort.AttempRecconect);
    i(kComPort, "TimeOuts.Query", ComPort.TimeOutsQuery);
    i(kComPort, "TimeOuts.Write", ComPort.TimeOutsWrite);
    i(kComPort, "TimeOuts.Read", ComPort.TimeOutsRead);
    t(kComPort, "Device", ComPort.Device);

    b(kDebug, "Enabled", Debug.Enabled);
    b(kDebug, "SaveComLog", Debug.SaveComLog);
    b(kDebug, "DebugDiagThread", Debug.DebugDiagThread);
    i(kDebug, "DataInterval", Debug.DataInterval);

    i(kInterfaceUser, "Form.PositionX", InterfaceUser.FormPositionX);
    i(kInterfaceUser, "Form.PositionY", InterfaceUser.FormPositionY);
    i(kInterfaceUser, "Form.Width", InterfaceUser.FormWidth);
    i(kInterfaceUser, "Form.Height", InterfaceUser.FormHeight);
    b(kInterfaceUser, "Form.Maximize", InterfaceUser.FormMaximize);
    i(kInterfaceUser, "GridStatus", InterfaceUser.GridStatus);
    b(kInterfaceUser, "LiveChart", InterfaceUser.LiveChart);
    b(kInterfaceUser, "Grid.TrustMarks", InterfaceUser.TrustMarks);

    i(kStudy, "MinHit", Study.MinHit);
    i(kStudy, "Twat", Study.Twat);
    i(kStudy, "RpmDros.CycleCount", Study.RpmDrosCycleCount);
    i(kStudy, "RpmDros.RadiusRPM", Study.RpmDrosRadiusRPM);
    i(kStudy, "RpmDros.RadiusDros", Study.RpmDrosRadiusDros);
    i(kStudy, "O2.CycleCount", Study.O2CycleCount);
    i(kStudy, "O2.CountSwitch", Study.O2CountSwitch);
    b(kStudy, "O2.LastCycle", Study.O2LastCycle);

    b(kControl, "EngineWork", Control.EngineWork);
    b(kControl, "StanRpmDros", Control.StanRpmDros);
    b(kControl, "RadiusRpmDros", Control.RadiusRpmDros);
    b(kControl, "StanO2", Control.StanO2);
    b(kControl, "O2Start", Control.O2Start);
    b(kControl, "Alf", Control.Alf);
    b(kControl, "TWAT", Control.TWAT);
    b(kControl, "Adsorber", Control.Adsorber);
    b(kControl, "Fuel", Control.Fuel);

    t(kPathes, "CtpProgram", Pathes.CtpProgram);
    t(kPathes, "LogDir", Pathes.LogDir);
    t(kPathes, "ExportCte", Pathes.ExportCte);
    t(kPathes, "SessionDir", Pathes.SessionDir);
    t(kPathes, "NewMapPath", Pathes.NewMapPath);

    b(kSession, "AutoOpen", Session.AutoOpen);
    t(kSession, "LastName", Session.LastName);
    i(kSession, "MaxCount", Session.MaxCount);

    b(kCtpImport, "TryUnpack", CtpImport.TryUnpack);
    t(kCtpImport, "UnpackerProg", CtpImport.UnpackerProg);

    b(kLog, "AutoSave", Log.AutoSave);
    b(kLog, "IsDefault", false);
    i(kLog, "MaxCount", Log.MaxCount);
    i(kLog, "Format", Log.Format);
    for (int n = 0; n < 49; ++n)
        ini.WriteBool(kLog, QStringLiteral("ExportedValues.%1").arg(n),
                      Log.ExportedValues[static_cast<size_t>(n)]);
    SavePrepareOptions(ini, Prepare);

    if (!ini.SaveAs(ObjSettingsFilePath)) {
        SaveError = ini.Error();
        return false;
    }
    SaveError.clear();
    return true;
}
