#include "UObjSettings.h"

#include "AppDir.h"
#include "IniFile.h"
#include "UFuncOther.h"
#include "UPrepareSettings.h"
#include "USettingsTable.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString ExistingOrWorkingFolder(const QString& folder) {
    if (QFileInfo(folder).isDir()) return folder;
    return IncludeTrailing(QDir::currentPath());
}

// A path below the program folder, written with "/" between names.
QString InProgramFolder(const QString& app, const char* path) {
    QString sub = QLatin1String(path);
    sub.replace(u'/', PathDelim());
    return app + sub;
}

QString DefaultText(const TSettingDesc& d, const QString& app) {
    switch (d.Origin) {
    case TSettingOrigin::ProgramFolder: {
        if (!d.SubFolder) return app;
        const QString folder = IncludeTrailing(InProgramFolder(app, d.SubFolder));
        return QFileInfo(folder).isDir() ? folder : app;
    }
    case TSettingOrigin::ProgramFile:
        return InProgramFolder(app, d.SubFolder);
    default:
        return QString();
    }
}

int DefaultNumber(const TSettingDesc& d, const QRect& bounds) {
    switch (d.Origin) {
    case TSettingOrigin::WindowLeft:
        return bounds.x();
    case TSettingOrigin::WindowTop:
        return bounds.y();
    case TSettingOrigin::WindowWidth:
        return bounds.width();
    case TSettingOrigin::WindowHeight:
        return bounds.height();
    default:
        return d.Default;
    }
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
    Prepare = TPrepareOptions{};
    const QString app = GetAppDir();
    for (const TSettingDesc& d : SettingsTable()) {
        const TSettingRef field = d.Field(*this);
        if (auto* v = std::get_if<int32_t*>(&field)) **v = DefaultNumber(d, bounds);
        if (auto* v = std::get_if<bool*>(&field)) **v = d.Default != 0;
        if (auto* v = std::get_if<QString*>(&field)) **v = DefaultText(d, app);
        if (auto* v = std::get_if<TLogColumnSwitches*>(&field)) (*v)->fill(d.Default != 0);
    }
}

void TObjSettings::ConfigLoad() {
    if (!QFileInfo::exists(ObjSettingsFilePath)) return;
    TIniFile ini;
    if (!ini.Load(ObjSettingsFilePath)) return; // unreadable: the values in memory stay

    // Each key falls back to the value in memory, so a missing or broken one changes nothing.
    bool allColumns = true;
    for (const TSettingDesc& d : SettingsTable()) {
        const QString section = QLatin1String(d.Section);
        const QString key = SettingKey(d);
        const TSettingRef field = d.Field(*this);
        switch (d.Type) {
        case TSettingType::Integer: {
            int32_t& v = *std::get<int32_t*>(field);
            v = ini.ReadInteger(section, key, v);
            break;
        }
        case TSettingType::Boolean: {
            bool& v = *std::get<bool*>(field);
            v = ini.ReadBool(section, key, v);
            break;
        }
        case TSettingType::Text: {
            QString& v = *std::get<QString*>(field);
            v = ini.ReadString(section, key, v);
            break;
        }
        case TSettingType::Folder: {
            QString& v = *std::get<QString*>(field);
            v = IncludeTrailing(ini.ReadString(section, key, v));
            if (d.WorkingIfMissing) v = ExistingOrWorkingFolder(v);
            break;
        }
        case TSettingType::AllColumns: {
            bool& v = *std::get<bool*>(field);
            v = allColumns = ini.ReadBool(section, key, d.Default != 0);
            break;
        }
        case TSettingType::Columns: {
            TLogColumnSwitches& v = *std::get<TLogColumnSwitches*>(field);
            for (size_t i = 0; i < v.size(); ++i)
                v[i] = allColumns ||
                       ini.ReadBool(section, SettingKey(d, static_cast<int>(i)), d.Default != 0);
            break;
        }
        }
    }
    // The export's table preparation keeps its own section and range rules.
    LoadPrepareOptions(ini, Prepare);
}

bool TObjSettings::SaveLastName(QString* Error) const {
    if (ObjSettingsFilePath.isEmpty()) return true;
    TIniFile ini;
    if (ini.Load(ObjSettingsFilePath, Error)) {
        ini.WriteString(QStringLiteral("Session"), QStringLiteral("LastName"), Session.LastName);
        return ini.Save(Error);
    }
    return false;
}

bool TObjSettings::ConfigSave(QString* Error) {
    TIniFile ini;
    // Unknown sections and keys of the file stay as they are.
    if (!ini.Load(ObjSettingsFilePath, Error)) return false;
    for (const TSettingDesc& d : SettingsTable()) {
        const QString section = QLatin1String(d.Section);
        const QString key = SettingKey(d);
        const TSettingRef field = d.Field(*this);
        switch (d.Type) {
        case TSettingType::Integer:
            ini.WriteInteger(section, key, *std::get<int32_t*>(field));
            break;
        case TSettingType::Boolean:
            ini.WriteBool(section, key, *std::get<bool*>(field));
            break;
        case TSettingType::Text:
        case TSettingType::Folder:
            ini.WriteString(section, key, *std::get<QString*>(field));
            break;
        case TSettingType::AllColumns:
            ini.WriteBool(section, key, false);
            break;
        case TSettingType::Columns: {
            const TLogColumnSwitches& v = *std::get<TLogColumnSwitches*>(field);
            for (size_t i = 0; i < v.size(); ++i)
                ini.WriteBool(section, SettingKey(d, static_cast<int>(i)), v[i]);
            break;
        }
        }
    }
    SavePrepareOptions(ini, Prepare);

    return ini.SaveAs(ObjSettingsFilePath, Error);
}
