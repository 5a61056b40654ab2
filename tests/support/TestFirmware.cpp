#include "TestFirmware.h"

#include "EcuFirmwareImage.h"

#include <QFile>

namespace {
// The built-in grid, and one whose nodes all lie off it except the first of each axis and the
// last (the image keeps the axes' ends).
constexpr std::array<int32_t, kGridSize> kSameRpm = {
    600, 720, 840, 990, 1170, 1380, 1650, 1950, 2310, 2730, 3210, 3840, 4530, 5370, 6360, 7650};
constexpr std::array<int32_t, kGridSize> kSameDros = {0,  2,  4,  6,  8,  10, 14, 18,
                                                      23, 29, 37, 46, 56, 66, 80, 100};
constexpr std::array<int32_t, kGridSize> kOtherRpm = {
    600, 780, 900, 1050, 1230, 1440, 1710, 2010, 2370, 2790, 3270, 3900, 4590, 5430, 6420, 7650};
constexpr std::array<int32_t, kGridSize> kOtherDros = {0,  3,  5,  7,  9,  12, 16, 20,
                                                       25, 31, 39, 48, 58, 68, 82, 100};
} // namespace

bool WriteTestFirmware(const QString& Path, TTestGrid Grid, QString* Error) {
    TEcuFirmwareTables t;
    t.StepRpm = 30;
    t.Rpm = Grid == TTestGrid::Same ? kSameRpm : kOtherRpm;
    t.Dros = Grid == TTestGrid::Same ? kSameDros : kOtherDros;
    for (size_t n = 0; n < t.BcnBytes.size(); ++n) {
        t.BcnBytes[n] = static_cast<uint8_t>(40 + n % 16 * 5 + n / 16 * 3);
        t.PcnBytes[n] = static_cast<uint8_t>(100 + n % 7);
    }
    std::vector<uint8_t> image;
    if (!BuildFirmwareImage(t, image)) {
        if (Error) *Error = QStringLiteral("the image cannot hold the grid");
        return false;
    }
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size())) !=
            static_cast<qint64>(image.size())) {
        if (Error) *Error = f.errorString();
        return false;
    }
    return true;
}
