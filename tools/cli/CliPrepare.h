#pragma once

#include "UTablePrepare.h"

#include <QString>
#include <QStringList>

// Takes --node-fit, --trusted-only, --fill N, --smooth and --limit P out of the arguments. False
// with the reason when a value is missing or out of range; the options are then left as they were.
bool TakePrepareOptions(QStringList& Args, TPrepareOptions& Options, QString* Error = nullptr);
