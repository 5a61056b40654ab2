#pragma once

#include "UCalibration.h"

#include <QString>

// The map file (.ovm): section Global with Count and SectionName, then one section per
// description named SectionName + index.

// Replaces the file only once the new one is complete; false with the reason on failure.
bool SaveMap(const TCalibrationList& list, const QString& path, QString* error = nullptr);

// A missing file or one without Global gives an empty list; sections without a name are
// dropped. False only when the file exists but cannot be read or is not text.
bool LoadMap(const QString& path, TCalibrationList& list, QString* error = nullptr);

// The text of the map file as SaveMap writes it.
QString MapToText(const TCalibrationList& list);
