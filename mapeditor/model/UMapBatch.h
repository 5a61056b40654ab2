#pragma once

#include <QStringList>
#include <QTextStream>

// True when the arguments ask for batch work rather than the window.
bool IsMapBatchCall(const QStringList& args);

// orvamap --import-xml FILE -o OUT.ovm | --import-ini FILE -o OUT.ovm | --show FILE.ovm [--json]
// Returns the exit code: 0 done, 1 failed (reason on `err`), 2 bad arguments (usage on `err`).
int RunMapBatch(const QStringList& args, QTextStream& out, QTextStream& err);
