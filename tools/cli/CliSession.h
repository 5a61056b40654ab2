#pragma once

#include "UTunerState.h"

#include <QString>
#include <memory>

// A tuner state with the built-in defaults and a session loaded into it, no window.
// Null with the reason on standard error when the session cannot be loaded.
std::unique_ptr<TTunerState> LoadSessionForCli(const QString& base, const char* command);
