#include "EcuFirmwareImage.h"

#include "UObjCtpProgram.h"

#include <algorithm>
#include <cstddef>

namespace {
// The reader searches for the signature; it stands where the real images have it.
constexpr size_t kSignatureAt = 0x2EB2;

// A quantisation table over inputs 0..Inputs-1 whose grid node i (coordinate 16 * i) inverts to
// input Nodes[i]: below the first node everything is coordinate 0, between two nodes the
// coordinate climbs and is rounded up, so that the node is the last input of its coordinate.
bool QuantTable(const std::array<int32_t, kGridSize>& Nodes, int Inputs, uint8_t* Out) {
    for (int i = 0; i < kGridSize; ++i) {
        if (Nodes[static_cast<size_t>(i)] < 0 || Nodes[static_cast<size_t>(i)] >= Inputs)
            return false;
        if (i > 0 && Nodes[static_cast<size_t>(i)] <= Nodes[static_cast<size_t>(i - 1)])
            return false;
    }
    // The last node must be the last input: the inverse gives the top input to coordinates
    // no table entry reaches.
    if (Nodes[kGridSize - 1] != Inputs - 1) return false;
    for (int n = 0; n < Inputs; ++n) {
        int coordinate = 0;
        for (int i = 0; i < kGridSize - 1; ++i) {
            const int from = Nodes[static_cast<size_t>(i)];
            const int to = Nodes[static_cast<size_t>(i + 1)];
            if (n > from && n <= to) {
                const int gap = to - from;
                coordinate = 16 * i + (16 * (n - from) + gap - 1) / gap;
            }
        }
        Out[n] = static_cast<uint8_t>(coordinate);
    }
    return true;
}
} // namespace

bool BuildFirmwareImage(const TEcuFirmwareTables& Tables, std::vector<uint8_t>& Image) {
    if (Tables.StepRpm != 30 && Tables.StepRpm != 40) return false;
    std::array<int32_t, kGridSize> rpmSteps{};
    for (size_t i = 0; i < rpmSteps.size(); ++i) {
        if (Tables.Rpm[i] % Tables.StepRpm != 0) return false;
        rpmSteps[i] = Tables.Rpm[i] / Tables.StepRpm;
    }
    std::vector<uint8_t> image(std::tuple_size_v<TCtpBufProgram>, 0);
    if (!QuantTable(rpmSteps, 256, &image[kOffsetQuantRPM]) ||
        !QuantTable(Tables.Dros, 101, &image[kOffsetQuantDros]))
        return false;
    const uint8_t signature[5] = {0x90, 0x61, 0x3C, 0xE5,
                                  static_cast<uint8_t>(Tables.StepRpm == 30 ? 0x54 : 0x55)};
    std::copy(std::begin(signature), std::end(signature), image.begin() + kSignatureAt);
    std::copy(Tables.BcnBytes.begin(), Tables.BcnBytes.end(), image.begin() + kOffsetBCN);
    std::copy(Tables.PcnBytes.begin(), Tables.PcnBytes.end(), image.begin() + kOffsetPCN);
    Image = std::move(image);
    return true;
}
