#include "UPrepareSettings.h"

#include "IniFile.h"

namespace {
const QString kSection = QStringLiteral("ExportPrepare");

int32_t ReadInRange(const TIniFile& ini, const char* key, int32_t v, int32_t low, int32_t high) {
    const int32_t read = ini.ReadInteger(kSection, QLatin1String(key), v);
    return read >= low && read <= high ? read : v;
}
} // namespace

void LoadPrepareOptions(const TIniFile& Ini, TPrepareOptions& O) {
    O.NodeFit = Ini.ReadBool(kSection, QStringLiteral("NodeFit"), O.NodeFit);
    O.TrustedOnly = Ini.ReadBool(kSection, QStringLiteral("TrustedOnly"), O.TrustedOnly);
    O.Fill = Ini.ReadBool(kSection, QStringLiteral("Fill"), O.Fill);
    O.FillRadius = ReadInRange(Ini, "FillRadius", O.FillRadius, kFillRadiusMin, kFillRadiusMax);
    O.Smooth = Ini.ReadBool(kSection, QStringLiteral("Smooth"), O.Smooth);
    O.Limit = Ini.ReadBool(kSection, QStringLiteral("Limit"), O.Limit);
    O.LimitPercent =
        ReadInRange(Ini, "LimitPercent", O.LimitPercent, kLimitPercentMin, kLimitPercentMax);
}

void SavePrepareOptions(TIniFile& Ini, const TPrepareOptions& O) {
    // A file that never had the section keeps its usual sections only while all is off.
    if (O == TPrepareOptions{} && !Ini.SectionExists(kSection)) return;
    Ini.WriteBool(kSection, QStringLiteral("NodeFit"), O.NodeFit);
    Ini.WriteBool(kSection, QStringLiteral("TrustedOnly"), O.TrustedOnly);
    Ini.WriteBool(kSection, QStringLiteral("Fill"), O.Fill);
    Ini.WriteInteger(kSection, QStringLiteral("FillRadius"), O.FillRadius);
    Ini.WriteBool(kSection, QStringLiteral("Smooth"), O.Smooth);
    Ini.WriteBool(kSection, QStringLiteral("Limit"), O.Limit);
    Ini.WriteInteger(kSection, QStringLiteral("LimitPercent"), O.LimitPercent);
}
