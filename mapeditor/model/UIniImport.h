#pragma once

#include "UCalibration.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class TIniFile;

// "0x" (lower-case x) followed by hex digits; anything else gives 0.
int32_t HexPrefixedToInt(const QString& text);

// A real with quotes removed and either ',' or '.' taken as the decimal separator.
bool ParseCleanedReal(const QString& text, double& value);

// The candidate sections of an exported CTP INI map (Type 1D, 2D or 3D and a Name), in file
// order, with their cleaned names at the same positions.
struct TIniCandidates {
    QStringList Sections;
    QStringList Names;
};
TIniCandidates IniCandidates(const TIniFile& ini);

bool IniAddCalibration(TCalibrationList& list, const TIniFile& ini, const QStringList& sections,
                       int32_t idConst, const QString& name, const QStringList& names);

// The whole import of an opened CTP INI map.
TCalibrationList IniLoadList(const TIniFile& ini);
