#pragma once

#include "UTunerState.h"

#include <QString>
#include <memory>

// A tuner state with the built-in defaults and a session loaded into it, no window.
// Null with the reason on standard error when the session cannot be loaded.
// Settings: the settings to load it under (the built-in defaults when null). LockError: why the
// session's locks could not be read (it loads without them); empty when they could.
std::unique_ptr<TTunerState> LoadSessionForCli(const QString& base, const char* command,
                                               std::unique_ptr<TObjSettings> Settings = nullptr,
                                               QString* LockError = nullptr);

// The settings of --config (Config, when HasConfig), else the built-in defaults whatever the
// program folder holds; they never write a log of their own. Null with the reason on standard
// error when the file is missing.
std::unique_ptr<TObjSettings> LoadCliSettings(const QString& Config, bool HasConfig,
                                              const char* Command);

// A tuner state with the given settings and, when Firmware is set, that image imported: the
// points bound to its grid and tables, as after a firmware import in the window.
std::unique_ptr<TTunerState> MakeCliTunerState(std::unique_ptr<TObjSettings> Settings,
                                               std::unique_ptr<TObjCtpProgram> Firmware);
