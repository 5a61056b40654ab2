#pragma once

#include <QChar>
#include <QString>

// To the nearest integer, halves to the even neighbour.
double RoundHalfEven(double value);
// To the given number of decimals, halves to even.
double RoundDecimals(double value, int decimals);

// The general decimal form: at most 15 significant digits, no trailing zeros, fixed notation
// from 1e-5 up to 15 integer digits, scientific ("1,5E-7", "1E20") otherwise. The separator
// defaults to the regional one.
QString FormatGeneral(double value, QChar decimalSeparator);
QString FormatGeneral(double value);

// Reads a decimal number with either ',' or '.' as separator; false on anything else.
bool ParseDecimal(const QString& text, double& value);
