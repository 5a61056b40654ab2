#include "NumberFormat.h"

#include "RegionalFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

double RoundHalfEven(double value) {
    return std::nearbyint(value);
}

double RoundDecimals(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(value * scale) / scale;
}

QString FormatGeneral(double value, QChar sep) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0) return QStringLiteral("0");

    // 15 significant digits in scientific form: d.dddddddddddddde±xx. to_chars ignores the C
    // locale, which Qt sets from the environment (a Russian one has a comma).
    char buf[64];
    const auto written =
        std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific, 14);
    *written.ptr = '\0';
    const bool negative = buf[0] == '-';
    const char* p = buf + (negative ? 1 : 0);
    char digits[16];
    int nd = 0;
    digits[nd++] = p[0];
    for (const char* q = p + 2; *q && *q != 'e'; ++q)
        digits[nd++] = *q;
    const int exponent = std::atoi(std::strchr(p, 'e') + 1);
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;

    QString out;
    if (negative) out += u'-';
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out += u'0';
            out += sep;
            for (int i = -1; i > exponent; --i)
                out += u'0';
            out += QLatin1String(digits, nd);
        } else {
            for (int i = 0; i <= exponent; ++i)
                out += i < nd ? QChar(QLatin1Char(digits[i])) : QChar(u'0');
            if (nd > exponent + 1) {
                out += sep;
                out += QLatin1String(digits + exponent + 1, nd - exponent - 1);
            }
        }
    } else {
        out += QLatin1Char(digits[0]);
        if (nd > 1) {
            out += sep;
            out += QLatin1String(digits + 1, nd - 1);
        }
        out += u'E';
        out += QString::number(exponent);
    }
    return out;
}

QString FormatGeneral(double value) {
    return FormatGeneral(value, Regional().DecimalSeparator);
}

bool ParseDecimal(const QString& text, double& value) {
    QByteArray latin = text.trimmed().toLatin1();
    if (latin.isEmpty()) return false;
    latin.replace(',', '.');
    // Only plain decimal forms: sign, digits, one separator, an optional exponent.
    for (char c : latin)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
              c == 'e' || c == 'E'))
            return false;
    // from_chars, not strtod: strtod follows the C locale, which Qt sets from the environment,
    // and under a Russian one it stops at the point.
    const char* first = latin.constData();
    const char* last = first + latin.size();
    if (*first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+') ++first;
    double v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (end != last) return false;
    if (ec == std::errc::result_out_of_range) {
        // Beyond a double: infinity, or zero for a tiny value, with the sign of the text.
        const bool tiny = std::strstr(first, "e-") || std::strstr(first, "E-");
        v = std::copysign(tiny ? 0.0 : HUGE_VAL, *first == '-' ? -1.0 : 1.0);
    } else if (ec != std::errc()) {
        return false;
    }
    value = v;
    return true;
}
