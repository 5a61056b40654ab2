// The import of a CTP XML map on any file, as the map editor's batch import runs it: read,
// converted, saved as a map file; the saved map loads back with every imported calibration.
#include "FuzzSupport.h"
#include "UMapFile.h"
#include "UXmlImport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QDomDocument document;
    QString error;
    if (!XmlReadDocument(FuzzFile(QStringLiteral("in.xml"), data, size), document, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    int reports = 0;
    const TXmlImportResult result =
        XmlLoadList(document, [&reports](const QString&) { ++reports; });
    if (result.Aborted || !result.RootFound) return 0;
    const QString saved = FuzzPath(QStringLiteral("saved.ovm"));
    FUZZ_CHECK(SaveMap(result.List, saved, &error));
    TCalibrationList back;
    FUZZ_CHECK(LoadMap(saved, back, &error));
    FUZZ_CHECK(back.Items.size() == result.List.Items.size());
    FUZZ_CHECK(MapToText(back) == MapToText(result.List));
    return 0;
}
