// The map file reader (.ovm) on any file. A map that loads is saved and loaded again: the same
// calibrations come back as they were.
#include "FuzzSupport.h"
#include "UMapFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TCalibrationList list;
    QString error;
    if (!LoadMap(FuzzFile(QStringLiteral("in.ovm"), data, size), list, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    const QString saved = FuzzPath(QStringLiteral("saved.ovm"));
    FUZZ_CHECK(SaveMap(list, saved, &error));
    TCalibrationList back;
    FUZZ_CHECK(LoadMap(saved, back, &error));
    FUZZ_CHECK(back.Items.size() == list.Items.size());
    FUZZ_CHECK(MapToText(back) == MapToText(list));
    return 0;
}
