#pragma once

#include "UObjRt.h"

#include <QByteArray>
#include <QString>

// All tables of the 256 points as one CSV text for other tools: UTF-8 (with a byte-order mark,
// so spreadsheet programs take it as UTF-8), a header row, one row per point in point order,
// commas between fields and decimal points whatever the system's separator. Columns: point,
// RPM and throttle values, hits, learned, firmware and difference of BCN and PCN, the mean
// correction coefficient, samples seen and kept, the refusals per condition (panel captions),
// the spread figures and the tier.
QByteArray RtTablesCsv(const TObjRtList& Points, int32_t MinHit);

// Writes RtTablesCsv to Path atomically: the old file stays whole when anything fails. False
// with Error then.
bool WriteRtTablesCsv(const QString& Path, const TObjRtList& Points, int32_t MinHit,
                      QString* Error = nullptr);
