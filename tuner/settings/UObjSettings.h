#pragma once

#include "UStudySettings.h"
#include "UTablePrepare.h"

#include <QRect>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>

struct TSettingsComPort {
    int32_t Speed = 10400;
    int32_t SpeedDiag = 10400;
    int32_t Port = 1;
    int32_t AttempQuery = 3;
    int32_t AttempRecconect = 3;
    int32_t TimeOutsQuery = 100;
    int32_t TimeOutsWrite = 300;
    int32_t TimeOutsRead = 300;
    // A device path (/dev/ttyUSB0, a pseudo-terminal); empty: the number Port decides.
    QString Device;
};

// The wideband oxygen sensor's controller on a second serial port (section Wideband).
struct TSettingsWideband {
    // A device path; empty: no wideband, and learning is as documented.
    QString Port;
    int32_t Protocol = 1;     // 1 the Innovate serial stream, 2 one text reading a line
    int32_t StoichAfr = 1470; // the fuel's stoichiometric ratio, in hundredths
    int32_t DelayMs = -1;     // the sensor's delay behind the ECU's samples; -1 estimated
    // Not a setting: the delay this run estimated, shown in the settings window; -1 none yet.
    int32_t EstimatedDelayMs = -1;

    bool Configured() const { return !Port.trimmed().isEmpty(); }
    // A hand-edited file may hold anything: the ratio stays one a fuel can have.
    double Stoich() const { return std::clamp(StoichAfr, 600, 2000) / 100.0; }
    bool TextProtocol() const { return Protocol == 2; }
};

struct TSettingsDebug {
    bool Enabled = false;
    bool SaveComLog = false;
    bool DebugDiagThread = false;
    int32_t DataInterval = 100;
};

struct TSettingsLog {
    bool IsDefault = true;
    std::array<bool, 49> ExportedValues{};
    bool AutoSave = true;
    int32_t MaxCount = 20;
    int32_t Format = 2;
};

struct TSettingsSession {
    QString LastName;
    bool AutoOpen = true;
    int32_t MaxCount = 20;
    // The samples the undo history may hold, all steps together: about a long session's own.
    int32_t UndoSamples = 1000000;
};

struct TSettingsPathes {
    QString CtpProgram;
    QString LogDir;
    QString ExportCte;
    QString SessionDir;
    QString NewMapPath;
};

struct TSettingsCtpImport {
    bool TryUnpack = true;
    QString UnpackerProg;
};

struct TSettingsInterfaceUser {
    int32_t GridStatus = 1;
    int32_t FormPositionX = 0;
    int32_t FormPositionY = 0;
    int32_t FormWidth = 0;
    int32_t FormHeight = 0;
    bool FormMaximize = false;
    // The live chart panel is shown (an addition of this tuner; off by default).
    bool LiveChart = false;
    // A corner mark in each data cell whose point is not "надёжно" (menu "Вид").
    bool TrustMarks = false;
};

// Every tuner setting, backed by config.ini. One instance, owned by the main window.
class TObjSettings {
public:
    TSettingsComPort ComPort;
    TSettingsControl Control;
    TSettingsStudy Study;
    TSettingsDebug Debug;
    TSettingsLog Log;
    TSettingsSession Session;
    TSettingsPathes Pathes;
    TSettingsCtpImport CtpImport;
    TSettingsInterfaceUser InterfaceUser;
    TSettingsWideband Wideband;
    // How the CTP export prepares its tables (section ExportPrepare; all off by default).
    TPrepareOptions Prepare;

    // WindowBounds: the main window's placement at creation, the placement defaults.
    TObjSettings(const QString& FilePath, bool AutoLoad, const QRect& WindowBounds = QRect());

    void ConfigLoad();
    // False with the reason when the file cannot be written.
    bool ConfigSave(QString* Error = nullptr);
    const QString& FilePath() const { return ObjSettingsFilePath; }
    // Writes only the setting LastName into the file, beside and renamed over, so that a crash
    // never loses which session is current; the rest of the file stays. True without a file.
    bool SaveLastName(QString* Error = nullptr) const;

    static QString GetAppDir();
    // configs/config.ini in the program folder when that folder exists, else config.ini there.
    static QString DefaultFilePath();
    // The serial device to open: Device when set, else the platform's name for Port.
    QString PortDeviceName() const;
    static QString PortNumberToDevice(int port);

private:
    QString ObjSettingsFilePath;
    void SetDefaults(const QRect& bounds);
};
