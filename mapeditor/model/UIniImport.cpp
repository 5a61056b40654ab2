#include "UIniImport.h"

#include "IniFile.h"
#include "RegionalFormat.h"
#include "UCatalogue.h"
#include "UFuncHex.h"

namespace {
int32_t TableTypeOf(const QString& type) {
    if (type == QLatin1String("1D")) return 1;
    if (type == QLatin1String("2D")) return 2;
    if (type == QLatin1String("3D")) return 3;
    return 0;
}

// An integer key that exists; 0 when it does not parse.
int32_t ReadIntegerOrZero(const TIniFile& ini, const QString& section, const QString& key) {
    int32_t v = 0;
    return ParseInteger(ini.ReadString(section, key, QString()), v) ? v : 0;
}

// An optional real key: absent keeps the field, present must parse.
bool ReadOptionalReal(const TIniFile& ini, const QString& section, const char* key, double& field) {
    const QString k = QLatin1String(key);
    if (!ini.KeyExists(section, k)) return true;
    return ParseCleanedReal(ini.ReadString(section, k, QString()), field);
}
} // namespace

int32_t HexPrefixedToInt(const QString& text) {
    if (!text.startsWith(QLatin1String("0x"))) return 0;
    return HexToInt(text.mid(2));
}

bool ParseCleanedReal(const QString& text, double& value) {
    QString t = text;
    t.remove(u'"');
    const QChar sep = Regional().DecimalSeparator;
    t.replace(u',', sep);
    t.replace(u'.', sep);
    return ParseRegionalReal(t, value);
}

bool TCalibration::IniLoad(const TIniFile& ini, int32_t idConst, const QString& section) {
    IsLoaded = false;
    if (!ini.KeyExists(section, QStringLiteral("Name"))) return false;
    Name = ini.ReadString(section, QStringLiteral("Name"), QString()).remove(u'"');
    Id = idConst;

    if (!ini.KeyExists(section, QStringLiteral("Offset00"))) return false;
    IdCtp = ini.ReadString(section, QStringLiteral("Offset00"), QString()).mid(2);

    if (!ini.KeyExists(section, QStringLiteral("Addr"))) return false;
    ByteAdress = HexPrefixedToInt(ini.ReadString(section, QStringLiteral("Addr"), QString()));

    ValueStep = 1.0;
    if (!ReadOptionalReal(ini, section, "F_MulMul", ValueStep)) return false;
    ValueDivision = 1.0;
    if (!ReadOptionalReal(ini, section, "F_DivDiv", ValueDivision)) return false;
    CoefRevMyl = 0.0;
    if (!ReadOptionalReal(ini, section, "F_RevDiv", CoefRevMyl)) return false;
    ValueOffset = 0.0;
    if (ini.KeyExists(section, QStringLiteral("F_Sub1st"))) {
        if (!ReadOptionalReal(ini, section, "F_Sub1st", ValueOffset)) return false;
    } else if (!ReadOptionalReal(ini, section, "F_Sub2nd", ValueOffset)) {
        return false;
    }

    TypeTaring = 0;
    if (ini.KeyExists(section, QStringLiteral("Format"))) {
        const QString format = ini.ReadString(section, QStringLiteral("Format"), QString());
        if (format.size() >= 3 && format.startsWith(QLatin1String("0x")))
            TypeTaring = HexPrefixedToInt(format) & 0xFF;
        else if (!ParseDecimalInteger(format, TypeTaring))
            return false;
    }

    if (!ini.KeyExists(section, QStringLiteral("Type"))) return false;
    TypeTable = TableTypeOf(ini.ReadString(section, QStringLiteral("Type"), QString()));
    if (TypeTable == 0) return false;

    if (TypeTable == 1) {
        ByteLength = 1;
    } else {
        ByteLength = 0;
        if (ini.KeyExists(section, QStringLiteral("PixelX")))
            ByteLength += ReadIntegerOrZero(ini, section, QStringLiteral("PixelX"));
        if (TypeTable == 3 && ini.KeyExists(section, QStringLiteral("PixelY")))
            ByteLength =
                static_cast<int32_t>(static_cast<int64_t>(ByteLength) *
                                     ReadIntegerOrZero(ini, section, QStringLiteral("PixelY")));
    }
    if (ByteLength == 0) return false;
    IsLoaded = true;
    return true;
}

TIniCandidates IniCandidates(const TIniFile& ini) {
    TIniCandidates c;
    for (const QString& section : ini.SectionNames()) {
        if (TableTypeOf(ini.ReadString(section, QStringLiteral("Type"), QString())) == 0) continue;
        const QString name = ini.ReadString(section, QStringLiteral("Name"), QString());
        if (name.isEmpty()) continue;
        c.Sections.append(section);
        c.Names.append(NormalizeName(name));
    }
    return c;
}

bool IniAddCalibration(TCalibrationList& list, const TIniFile& ini, const QStringList& sections,
                       int32_t idConst, const QString& name, const QStringList& names) {
    const QString key = NormalizeName(name);
    // The last matching section wins.
    const qsizetype found = names.lastIndexOf(key);
    if (found < 0) return false;
    TCalibration item;
    if (!item.IniLoad(ini, idConst, sections[found])) return false;
    list.Add(item);
    return true;
}

TCalibrationList IniLoadList(const TIniFile& ini) {
    const TIniCandidates candidates = IniCandidates(ini);
    TCalibrationList list;
    WalkCatalogue(
        [&](const TCatalogueRow& row) {
            return IniAddCalibration(list, ini, candidates.Sections, row.Id, row.Name,
                                     candidates.Names);
        },
        [] { return false; });
    return list;
}
