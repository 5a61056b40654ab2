#include "UFuncHex.h"

int32_t HexToInt(const QString& text) {
    const qsizetype n = text.size();
    if (n == 0) return 0;
    // Unsigned arithmetic: eight digits starting at 8 wrap into negative numbers.
    uint32_t weight = n > 8 ? 0 : (n == 8 ? 0x10000000u : (1u << (4 * (n - 1))));
    uint32_t sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        uint32_t digit;
        if (c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else
            return 0;
        if (n > 8) {
            // Longer texts: keep the low 32 bits of the value.
            sum = (sum << 4) | digit;
            continue;
        }
        sum += digit * weight;
        weight /= 16;
    }
    return static_cast<int32_t>(sum);
}

THexToArray HexToArray(const QString& text) {
    QString clean;
    clean.reserve(text.size());
    for (QChar c : text)
        if (c != u' ' && c != u'\r' && c != u'\n') clean.append(c);
    const qsizetype n = clean.size() / 2;
    THexToArray bytes(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(HexToInt(clean.mid(2 * i, 2)) & 0xFF);
    return bytes;
}

QString ByteToHex(int value) {
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}
