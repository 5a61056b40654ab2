// The firmware parser. The input is the file as a user picks it, so its size decides between an
// image (65536 bytes), a packed one (40001 to 49999) and a wrong one; and, tiled to fill an
// image, it is parsed as an image as well, so short inputs reach the grids and tables too.
#include "FuzzSupport.h"
#include "UObjCtpProgram.h"

namespace {
void CheckParsed(const TObjCtpProgram& p) {
    FUZZ_CHECK(p.ParseError.isEmpty());
    FUZZ_CHECK(p.ValueStepRPM == 30 || p.ValueStepRPM == 40);
    for (int i = 0; i < 16; ++i) {
        FUZZ_CHECK(p.ValueRPM[i] >= 0 && p.ValueRPM[i] <= 12000);
        FUZZ_CHECK(p.ValueDros[i] >= 0 && p.ValueDros[i] <= 100);
        if (i > 0) FUZZ_CHECK(p.ValueRPM[i] >= p.ValueRPM[i - 1]);
        if (i > 0) FUZZ_CHECK(p.ValueDros[i] >= p.ValueDros[i - 1]);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TObjCtpProgram fromFile(FuzzFile(QStringLiteral("image.bin"), data, size));
    const bool image = size == 65536;
    FUZZ_CHECK(fromFile.Loaded() == image);
    FUZZ_CHECK(fromFile.FlagErrorPacked == (size > 40000 && size < 50000));
    if (fromFile.Parse())
        CheckParsed(fromFile);
    else
        FUZZ_CHECK(!fromFile.ParseError.isEmpty());

    if (size == 0 || image) return 0;
    QByteArray tiled(65536, Qt::Uninitialized);
    for (qsizetype i = 0; i < tiled.size(); ++i)
        tiled[i] = static_cast<char>(data[static_cast<size_t>(i) % size]);
    TObjCtpProgram fromMemory;
    FUZZ_CHECK(fromMemory.LoadImage(tiled));
    if (fromMemory.Parse())
        CheckParsed(fromMemory);
    else
        FUZZ_CHECK(!fromMemory.ParseError.isEmpty());
    return 0;
}
