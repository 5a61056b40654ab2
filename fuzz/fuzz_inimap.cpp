// The import of a CTP INI map on any file, as the map editor's batch import runs it: read,
// converted, saved as a map file; the saved map loads back with every imported calibration.
#include "FuzzSupport.h"
#include "IniFile.h"
#include "UIniImport.h"
#include "UMapFile.h"
#include "UTextInput.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TIniFile ini;
    QString error;
    if (!LoadIniInput(FuzzFile(QStringLiteral("in.ini"), data, size), ini, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    const TCalibrationList list = IniLoadList(ini);
    const QString saved = FuzzPath(QStringLiteral("saved.ovm"));
    FUZZ_CHECK(SaveMap(list, saved, &error));
    TCalibrationList back;
    FUZZ_CHECK(LoadMap(saved, back, &error));
    FUZZ_CHECK(back.Items.size() == list.Items.size());
    FUZZ_CHECK(MapToText(back) == MapToText(list));
    return 0;
}
