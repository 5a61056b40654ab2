#include "CliSession.h"

#include "CliOutput.h"
#include "UObjSessions.h"
#include "USilentSessionView.h"

#include <QFileInfo>

std::unique_ptr<TObjSettings> LoadCliSettings(const QString& Config, bool HasConfig,
                                              const char* Command) {
    if (HasConfig && !QFileInfo::exists(Config)) {
        Err(QStringLiteral("orvalis-cli %1: %2 (Файл не найден.)")
                .arg(QLatin1String(Command), Config));
        return nullptr;
    }
    auto settings = std::make_unique<TObjSettings>(HasConfig ? Config : QString(), HasConfig);
    settings->Log.AutoSave = false;
    return settings;
}

std::unique_ptr<TTunerState> LoadSessionForCli(const QString& base, const char* command,
                                               std::unique_ptr<TObjSettings> Settings,
                                               QString* LockError) {
    // The built-in defaults, whatever the program folder holds.
    if (!Settings) Settings = std::make_unique<TObjSettings>(QString(), false);
    auto state = std::make_unique<TTunerState>(std::move(Settings));
    TSilentSessionView view;
    TObjSessions sessions(*state, view);
    const TSessionLoad load = sessions.LoadSession(SessionBaseOf(base));
    if (!load.Loaded) {
        Err(QStringLiteral("orvalis-cli %1: %2").arg(QLatin1String(command), load.Error));
        return nullptr;
    }
    if (LockError) *LockError = load.LockError;
    return state;
}

std::unique_ptr<TTunerState> MakeCliTunerState(std::unique_ptr<TObjSettings> Settings,
                                               std::unique_ptr<TObjCtpProgram> Firmware) {
    auto state = std::make_unique<TTunerState>(std::move(Settings));
    if (Firmware) state->UseImportedProgram(std::move(Firmware));
    return state;
}
