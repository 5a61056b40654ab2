#pragma once

#include "UCalibration.h"

#include <QString>

// The first Id that two descriptions share, comparing each with every later one.
bool FindDuplicateId(const TCalibrationList& list, int32_t& id);
// What the user is told when a map with a shared Id is about to be saved.
QString DuplicateIdMessage(int32_t id);
