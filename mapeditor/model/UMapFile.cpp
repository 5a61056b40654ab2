#include "UMapFile.h"

#include "IniFile.h"
#include "UTextInput.h"

#include <map>

namespace {
const QString kGlobal = QStringLiteral("Global");
const QString kSectionPrefix = QStringLiteral("Calibr_");

void FillIni(const TCalibrationList& list, TIniFile& ini) {
    ini.WriteInteger(kGlobal, QStringLiteral("Count"), static_cast<int64_t>(list.Items.size()));
    ini.WriteString(kGlobal, QStringLiteral("SectionName"), kSectionPrefix);
    for (size_t i = 0; i < list.Items.size(); ++i)
        list.Items[i].OvmSave(ini, kSectionPrefix + QString::number(i));
}
} // namespace

QString MapToText(const TCalibrationList& list) {
    TIniFile ini;
    FillIni(list, ini);
    return ini.ToText();
}

bool SaveMap(const TCalibrationList& list, const QString& path, QString* error) {
    // Built afresh, never on top of the old file: keys of an older map must not survive.
    TIniFile ini;
    FillIni(list, ini);
    return ini.SaveAs(path, error);
}

bool LoadMap(const QString& path, TCalibrationList& list, QString* error) {
    list = TCalibrationList();
    TIniFile ini;
    if (!LoadIniInput(path, ini, error)) return false;
    int32_t count = 0;
    if (!ParseInteger(ini.ReadString(kGlobal, QStringLiteral("Count"), QString()), count))
        count = 0;
    const QString prefix = ini.ReadString(kGlobal, QStringLiteral("SectionName"), QString());
    // Only the sections that exist are visited, in index order, so a huge Count costs nothing.
    std::map<int32_t, QString> sections;
    const QString lowerPrefix = prefix.toLower();
    for (const QString& name : ini.SectionNames()) {
        if (!name.toLower().startsWith(lowerPrefix)) continue;
        const QString digits = name.mid(prefix.size());
        bool ok = false;
        const int32_t index = digits.toInt(&ok);
        if (ok && index >= 0 && index < count && digits == QString::number(index))
            sections.emplace(index, name);
    }
    for (const auto& [index, section] : sections) {
        TCalibration item;
        if (item.OvmLoad(ini, section)) list.Add(item);
    }
    return true;
}
