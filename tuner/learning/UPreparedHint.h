#pragma once

#include "UTablePrepare.h"

#include <QString>

// A prepared value as the grid and the hints show it: BCN whole, PCN to three decimals.
QString PreparedValueText(TPrepareTable Table, double V);
// "обучено", "заполнено", "сглажено", "ограничено", "из прошивки".
QString PreparedKindText(TPreparedKind Kind);
// The hint of a cell of the prepared table: what will be written and why it differs from the
// learned value.
QString PreparedPointHint(const TPreparedTable& Table, int RtNum);
// One line of counts per kind, for example "обучено 12, заполнено 3, сглажено 5,
// ограничено 0, из прошивки 236".
QString PreparedCountsText(const TPreparedTable& Table);
