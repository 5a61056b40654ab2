// The wideband controller's stream, as the link feeds it: the first byte picks the protocol and
// the size of the pieces the port hands over, the second the fuel's ratio; the rest is the line.
// Whatever comes, the parser keeps at most one frame's bytes, counts consistently and gives only
// readings a controller can mean.
#include "FuzzSupport.h"
#include "UWidebandInnovate.h"
#include "UWidebandText.h"

#include <cmath>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const bool innovate = (data[0] & 0x80) == 0;
    const size_t piece = 1 + (data[0] & 0x7F) % 64;
    const double stoich = 6.0 + data[1] / 16.0;
    TInnovateParser binary(stoich);
    TWidebandTextParser text(stoich);
    IWidebandParser& parser = innovate ? static_cast<IWidebandParser&>(binary) : text;
    std::vector<TWidebandReading> readings;
    for (size_t at = 2; at < size; at += piece) {
        const size_t n = std::min(piece, size - at);
        parser.Feed(data + at, n, static_cast<int64_t>(at), readings);
        FUZZ_CHECK((innovate ? binary.PendingBytes() : text.PendingBytes()) <=
                   TInnovateParser::kMaxPacket);
    }
    const TWidebandStreamStats& s = parser.Stats();
    FUZZ_CHECK(s.Bytes == size - 2);
    FUZZ_CHECK(s.BadBytes <= s.Bytes);
    FUZZ_CHECK(s.Readings == readings.size());
    FUZZ_CHECK(s.Readings <= s.Frames);
    for (const TWidebandReading& r : readings) {
        if (!r.IsValid()) continue;
        FUZZ_CHECK(std::isfinite(r.Lambda) && r.Lambda >= 0.5 && r.Lambda <= 8.7);
        FUZZ_CHECK(std::fabs(r.Afr - r.Lambda * stoich) < 1e-9 * stoich * 10);
    }
    return 0;
}
