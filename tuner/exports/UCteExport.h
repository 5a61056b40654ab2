#pragma once

#include "UObjRt.h"
#include "UTablePrepare.h"
#include "UTunerState.h"

#include <QString>
#include <QStringList>

// The learned tables as a CTP calibration export (.cte): INI-like sections of 256 values,
// X = RPM index + 1 outer, Z = throttle index + 1 inner.
enum class TCteTables { Pcn, Bcn, Both };
// The section line of the PCN table, or of the BCN table; the reader knows them by these.
QString CteSectionId(bool Pcn);

// Lines without line ends; with both tables the PCN section, an empty line, the BCN section.
QStringList BuildCteLines(const TObjRtList& points, TCteTables tables);

// Both tables of the points as the preparation options make them (MinHit judges the trust).
struct TPreparedCte {
    TPreparedTable Pcn;
    TPreparedTable Bcn;
};
// Locked points keep their learned values.
TPreparedCte PrepareCte(const TObjRtList& points, const TPrepareOptions& options, int32_t minHit,
                        const TRtLocks& locks = {});
// The same lines from prepared tables; with every option off they equal the plain ones.
QStringList BuildCteLines(const TPreparedCte& prepared, TCteTables tables);
bool WriteCteFile(const QString& path, const TPreparedCte& prepared, TCteTables tables,
                  QString* error = nullptr);

// The proposed file name (no folder, no extension) for a session base path.
QString ProposeCteFileName(const QString& lastName, TCteTables tables);
// Writes the file in Windows-1251 with CR LF, replacing it only when complete.
bool WriteCteFile(const QString& path, const TObjRtList& points, TCteTables tables,
                  QString* error = nullptr);
// The folder of a chosen file without a trailing separator: the next export starts there.
QString CteFolderOf(const QString& path);

// The export window's step after its dialog: the chosen folder is remembered in the setting
// ExportCte (even when the write then fails), then the file is written from the points,
// prepared by the setting Prepare.
bool ExportCte(TTunerState& state, const QString& path, TCteTables tables,
               QString* error = nullptr);
