#include "UCalibration.h"

#include "IniFile.h"
#include "NumberFormat.h"
#include "RegionalFormat.h"

#include <cmath>

namespace {
bool IsKeptChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
           u == u' ' || u >= 0x00C0;
}

int32_t ReadIntKey(const TIniFile& ini, const QString& section, const char* key, int32_t def) {
    int32_t v = def;
    if (ParseInteger(ini.ReadString(section, QLatin1String(key), QString()), v)) return v;
    return def;
}

double ReadRealKey(const TIniFile& ini, const QString& section, const char* key, double def) {
    double v = def;
    if (ParseRegionalReal(ini.ReadString(section, QLatin1String(key), QString()), v)) return v;
    return def;
}
// One INI line per key: a line break inside a value (an XML character reference can carry one)
// would open new keys or sections in the map file.
QString OneLine(const QString& text) {
    QString out = text;
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    return out;
}
} // namespace

QString NormalizeName(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        out.append(IsKeptChar(c) ? c : QChar(u' '));
    while (out.contains(QLatin1String("  ")))
        out.replace(QLatin1String("  "), QLatin1String(" "));
    while (out.startsWith(u' '))
        out.remove(0, 1);
    while (out.endsWith(u' '))
        out.chop(1);
    return out;
}

bool ParseRegionalReal(const QString& text, double& value) {
    const QChar sep = Regional().DecimalSeparator;
    QString t = text.trimmed();
    // ParseDecimal takes either separator; a file written under another locale must not.
    if ((sep != u'.' && t.contains(u'.')) || (sep != u',' && t.contains(u','))) return false;
    t.replace(sep, u'.');
    double v = 0;
    // An overflow does not parse: no double holds the value.
    if (!ParseDecimal(t, v) || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool ParseInteger(const QString& text, int32_t& value) {
    const QString t = text.trimmed();
    if (t.size() >= 3 && t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return TIniFile::ParseInteger(t, value);
    return ParseDecimalInteger(t, value);
}

bool ParseDecimalInteger(const QString& text, int32_t& value) {
    // The profile reading also takes "$" and "0x" forms; only digits count here.
    const QString t = text.trimmed();
    const qsizetype first = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
    if (t.size() <= first) return false;
    for (qsizetype i = first; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9') return false;
    return TIniFile::ParseInteger(t, value);
}

void TCalibration::OvmSave(TIniFile& ini, const QString& section) const {
    ini.WriteString(section, QStringLiteral("Name"), OneLine(Name));
    ini.WriteInteger(section, QStringLiteral("Id"), Id);
    ini.WriteString(section, QStringLiteral("IdCtp"), OneLine(IdCtp));
    ini.WriteInteger(section, QStringLiteral("ByteAdress"), ByteAdress);
    ini.WriteInteger(section, QStringLiteral("ByteLength"), ByteLength);
    ini.WriteInteger(section, QStringLiteral("TypeTaring"), TypeTaring);
    ini.WriteInteger(section, QStringLiteral("TypeTable"), TypeTable);
    ini.WriteString(section, QStringLiteral("ValueStep"), FormatGeneral(ValueStep));
    ini.WriteString(section, QStringLiteral("ValueOffset"), FormatGeneral(ValueOffset));
    ini.WriteString(section, QStringLiteral("ValueDivision"), FormatGeneral(ValueDivision));
    ini.WriteString(section, QStringLiteral("CoefRevMyl"), FormatGeneral(CoefRevMyl));
}

bool TCalibration::OvmLoad(const TIniFile& ini, const QString& section) {
    IsLoaded = false;
    Name = ini.ReadString(section, QStringLiteral("Name"), Name);
    Id = ReadIntKey(ini, section, "Id", Id);
    IdCtp = ini.ReadString(section, QStringLiteral("IdCtp"), IdCtp);
    ByteAdress = ReadIntKey(ini, section, "ByteAdress", ByteAdress);
    ByteLength = ReadIntKey(ini, section, "ByteLength", ByteLength);
    TypeTaring = ReadIntKey(ini, section, "TypeTaring", TypeTaring);
    TypeTable = ReadIntKey(ini, section, "TypeTable", TypeTable);
    ValueStep = ReadRealKey(ini, section, "ValueStep", ValueStep);
    ValueOffset = ReadRealKey(ini, section, "ValueOffset", ValueOffset);
    ValueDivision = ReadRealKey(ini, section, "ValueDivision", ValueDivision);
    CoefRevMyl = ReadRealKey(ini, section, "CoefRevMyl", CoefRevMyl);
    if (Name.isEmpty()) return false;
    IsLoaded = true;
    return true;
}
