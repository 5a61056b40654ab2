// The INI class and the settings load on any file. The INI text written back parses into the
// same sections, keys and values, and any value read writes and reads back unchanged; the tuner's
// settings load from it, save into it (keeping what they do not know) and load again to the same
// numbers and switches.
#include "FuzzSupport.h"
#include "IniFile.h"
#include "UObjSettings.h"

namespace {
// Every number and switch of the settings, in one list.
std::vector<int64_t> Numbers(const TObjSettings& s) {
    std::vector<int64_t> v = {s.ComPort.Speed,
                              s.ComPort.SpeedDiag,
                              s.ComPort.Port,
                              s.ComPort.AttempQuery,
                              s.ComPort.AttempRecconect,
                              s.ComPort.TimeOutsQuery,
                              s.ComPort.TimeOutsWrite,
                              s.ComPort.TimeOutsRead,
                              s.Debug.Enabled,
                              s.Debug.SaveComLog,
                              s.Debug.DebugDiagThread,
                              s.Debug.DataInterval,
                              s.InterfaceUser.FormPositionX,
                              s.InterfaceUser.FormPositionY,
                              s.InterfaceUser.FormWidth,
                              s.InterfaceUser.FormHeight,
                              s.InterfaceUser.FormMaximize,
                              s.InterfaceUser.GridStatus,
                              s.Study.MinHit,
                              s.Study.Twat,
                              s.Study.RpmDrosCycleCount,
                              s.Study.RpmDrosRadiusRPM,
                              s.Study.RpmDrosRadiusDros,
                              s.Study.O2CycleCount,
                              s.Study.O2CountSwitch,
                              s.Study.O2LastCycle,
                              s.Control.EngineWork,
                              s.Control.StanRpmDros,
                              s.Control.RadiusRpmDros,
                              s.Control.StanO2,
                              s.Control.O2Start,
                              s.Control.Alf,
                              s.Control.TWAT,
                              s.Control.Adsorber,
                              s.Control.Fuel,
                              s.Session.AutoOpen,
                              s.Session.MaxCount,
                              s.CtpImport.TryUnpack,
                              s.Log.AutoSave,
                              s.Log.MaxCount,
                              s.Log.Format};
    for (bool b : s.Log.ExportedValues)
        v.push_back(b);
    return v;
}

void CheckSameIni(const TIniFile& a, const TIniFile& b) {
    const QStringList sections = a.SectionNames();
    FUZZ_CHECK(b.SectionNames() == sections);
    for (const QString& s : sections) {
        const QStringList keys = a.KeyNames(s);
        FUZZ_CHECK(b.KeyNames(s) == keys);
        for (const QString& k : keys)
            FUZZ_CHECK(a.ReadString(s, k, QString()) == b.ReadString(s, k, QString()));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzFile(QStringLiteral("config.ini"), data, size);
    TIniFile ini;
    FUZZ_CHECK(ini.Load(path));
    for (const QString& s : ini.SectionNames())
        for (const QString& k : ini.KeyNames(s)) {
            ini.ReadInteger(s, k, 0);
            ini.ReadBool(s, k, false);
        }
    TIniFile again;
    again.LoadFromText(ini.ToText());
    CheckSameIni(ini, again);
    FUZZ_CHECK(again.ToText() == ini.ToText());

    // Every one-line value written reads back as it was.
    TIniFile written;
    for (const QString& s : ini.SectionNames())
        for (const QString& k : ini.KeyNames(s)) {
            const QString value = ini.ReadString(s, k, QString());
            written.WriteString(QStringLiteral("S"), QStringLiteral("k"), value);
            TIniFile back;
            back.LoadFromText(written.ToText());
            FUZZ_CHECK(back.ReadString(QStringLiteral("S"), QStringLiteral("k"), {}) == value);
        }

    TObjSettings first(path, true);
    FUZZ_CHECK(first.ConfigSave());
    const TObjSettings second(path, true);
    FUZZ_CHECK(Numbers(second) == Numbers(first));
    return 0;
}
