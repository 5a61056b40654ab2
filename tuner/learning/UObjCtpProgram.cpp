/*
 * Reads a 65536-byte firmware image into a grid of 16 speeds by 16 throttle positions with a BCN
 * and a PCN value at each node. Built-in defaults fill the fields first, so they hold values even
 * without an image. Loading only copies the bytes; Parse then finds the speed step, inverts the
 * two quantisation tables into grid nodes and scales the value tables. The step must come first
 * because the speed nodes are multiplied by it.
 */
#include "UObjCtpProgram.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <optional>

namespace {
// Each node is a multiple of the default step of 30, as in a parsed grid: 600 is 20 * 30 and 7650
// is 255 * 30.
constexpr TCtpTableName kDefaultRPM = {600,  720,  840,  990,  1170, 1380, 1650, 1950,
                                       2310, 2730, 3210, 3840, 4530, 5370, 6360, 7650};
constexpr TCtpTableName kDefaultDros = {0, 2, 4, 6, 8, 10, 14, 18, 23, 29, 37, 46, 56, 66, 80, 100};

// The given rows of the built-in tables (throttle index 0, 7 and 15); the rows between run
// linearly from one given row to the next.
constexpr int kBcnRow0[16] = {133, 115, 101, 83, 75, 77, 64, 56, 43, 37, 35, 29, 21, 56, 40, 27};
constexpr int kBcnRow7[16] = {301, 301, 307, 328, 312, 301, 288, 277,
                              253, 227, 229, 208, 184, 155, 141, 93};
constexpr int kBcnRow15[16] = {349, 352, 360, 365, 365, 373, 371, 381,
                               421, 392, 408, 435, 451, 416, 387, 363};
constexpr double kPcnRow0[16] = {1.1016, 1.1016, 1.0859, 1.0938, 1.0938, 1.1484, 1.1328, 1.1953,
                                 1.2266, 1.2344, 1.5156, 1.9922, 1.9062, 1.9922, 1.9922, 1.9922};
constexpr double kPcnRow7[16] = {1.1562, 1.1562, 1.0859, 1.0938, 1.0938, 1.0859, 1.0781, 1.0938,
                                 1.1172, 1.1094, 1.1094, 1.1719, 1.1484, 1.1094, 1.0938, 1.0938};
constexpr double kPcnRow15[16] = {1.0312, 1.0312, 1.0312, 1.0000, 1.0859, 1.1328, 1.1094, 1.0547,
                                  1.1719, 1.1719, 1.1562, 1.1250, 1.1406, 1.1406, 1.1328, 1.1328};

// Needs rowA below rowB. The cast keeps the division fractional: row 3 between rows 0 and 7 blends
// 133 and 301 to 205.
double RowBlend(const double* a, const double* b, int rowA, int rowB, int row, int col) {
    const double t = static_cast<double>(row - rowA) / (rowB - rowA);
    return a[col] + (b[col] - a[col]) * t;
}

double Interpolate(double x, double x1, double y1, double x2, double y2) {
    return y1 + (x - x1) * (y2 - y1) / (x2 - x1);
}
} // namespace

TObjCtpProgram::TObjCtpProgram() {
    LoadDefaults();
}

TObjCtpProgram::TObjCtpProgram(const QString& FileName) {
    LoadDefaults();
    FlagErrorPacked = false;
    const QFileInfo info(FileName);
    if (!info.exists() || info.isDir()) {
        ParseError = QStringLiteral("Файл не найден.");
        return;
    }
    ProgName = info.fileName();
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        ParseError = QStringLiteral("Не удалось прочитать файл.");
        return;
    }
    const qint64 size = f.size();
    if (size == static_cast<qint64>(Data.size())) {
        const QByteArray bytes = f.read(size);
        if (bytes.size() != size) {
            ParseError = QStringLiteral("Не удалось прочитать файл.");
            return;
        }
        LoadImage(bytes);
    } else if (size > 40000 && size < 50000) {
        ParseError =
            QStringLiteral("Файл прошивки имеет не верный размер. Скорее всего он упакован CTP.");
        FlagErrorPacked = true;
    } else {
        ParseError = QStringLiteral("Файл прошивки имеет не верный размер.");
    }
}

bool TObjCtpProgram::LoadImage(const QByteArray& bytes) {
    if (bytes.size() != static_cast<qsizetype>(Data.size())) return false;
    std::copy(bytes.begin(), bytes.end(), Data.begin());
    IsLoaded = true;
    // Until Parse runs, the public fields still describe the defaults or an earlier image.
    IsParsed = false;
    return true;
}

void TObjCtpProgram::LoadDefaults() {
    ParseError.clear();
    ProgName.clear();
    ValueStepRPM = 30;
    ValueRPM = kDefaultRPM;
    ValueDros = kDefaultDros;
    double bcn0[16], bcn7[16], bcn15[16];
    for (int c = 0; c < 16; ++c) {
        bcn0[c] = kBcnRow0[c];
        bcn7[c] = kBcnRow7[c];
        bcn15[c] = kBcnRow15[c];
    }
    for (int row = 0; row < kGridSize; ++row) {
        for (int col = 0; col < kGridSize; ++col) {
            double bcn, pcn;
            // Row 7 may take either branch, since both blends meet in the given row there.
            if (row <= 7) {
                bcn = RowBlend(bcn0, bcn7, 0, 7, row, col);
                pcn = RowBlend(kPcnRow0, kPcnRow7, 0, 7, row, col);
            } else {
                bcn = RowBlend(bcn7, bcn15, 7, 15, row, col);
                pcn = RowBlend(kPcnRow7, kPcnRow15, 7, 15, row, col);
            }
            ValueBCN[static_cast<size_t>(CtpTableIndex(col, row))] =
                static_cast<int32_t>(std::nearbyint(bcn));
            ValuePCN[static_cast<size_t>(CtpTableIndex(col, row))] =
                std::nearbyint(pcn * 10000) / 10000;
        }
    }
    FlagErrorPacked = false;
    IsLoaded = false;
    IsParsed = false;
}

int TObjCtpProgram::FindSignature() const {
    static constexpr uint8_t sig[4] = {0x90, 0x61, 0x3C, 0xE5};
    // The pattern and the step byte after it lie inside the image.
    for (size_t i = 0; i + 4 < Data.size(); ++i)
        if (Data[i] == sig[0] && Data[i + 1] == sig[1] && Data[i + 2] == sig[2] &&
            Data[i + 3] == sig[3])
            return static_cast<int>(i);
    return -1;
}

// T gives a byte for each input 0..N, so it must hold N + 1 entries, in rising order with repeats
// allowed. The result goes from byte to input: exact matches are entered first, then the gaps are
// filled along straight lines.
std::array<uint8_t, 256> TObjCtpProgram::InvertQuantTable(const uint8_t* T, int N) {
    std::array<std::optional<int>, 256> R{};
    for (int x = 0; x < 256; ++x) {
        int k = -1;
        // Finds the last input whose byte is not above x, so the highest of several equal entries
        // wins: with T = 0, 0, 0, 5 the byte 0 maps to 2. When no later entry exceeds x, k stays
        // -1 and x maps to N.
        for (int i = 0; i < N; ++i)
            if (x < T[i + 1]) {
                k = i;
                break;
            }
        if (k < 0)
            R[static_cast<size_t>(x)] = N;
        else if (T[k] == x)
            R[static_cast<size_t>(x)] = k;
    }
    // Byte 255 was set to N above, so each gap has an upper end. With R[20] = 10 and R[24] = 13,
    // bytes 21, 22 and 23 give 10.75, 11.5 and 12.25, rounded up to 11, 12 and 13.
    for (int i = 1; i <= 254; ++i) {
        if (R[static_cast<size_t>(i)]) continue;
        int j = 255;
        double yj = N;
        for (int t = i; t <= 255; ++t)
            if (R[static_cast<size_t>(t)]) {
                j = t;
                yj = *R[static_cast<size_t>(t)];
                break;
            }
        // An unset start point (R[0] when the table starts above 0) counts as the byte 255.
        const auto& start = R[static_cast<size_t>(i - 1)];
        const double y1 = start ? *start : 255;
        for (int t = i; t < j; ++t)
            R[static_cast<size_t>(t)] =
                static_cast<int>(std::ceil(Interpolate(t, i - 1, y1, j, yj)));
    }
    std::array<uint8_t, 256> out{};
    for (size_t x = 0; x < 256; ++x)
        out[x] = R[x] ? static_cast<uint8_t>(*R[x]) : 255;
    return out;
}

bool TObjCtpProgram::ParseStepRPM() {
    const int at = FindSignature();
    if (at >= 0 && Data[static_cast<size_t>(at + 4)] == 0x54) {
        ValueStepRPM = 30;
        return true;
    }
    if (at >= 0 && Data[static_cast<size_t>(at + 4)] == 0x55) {
        ValueStepRPM = 40;
        return true;
    }
    ParseError = QStringLiteral("Не удалось определить шаг квантования.");
    return false;
}

bool TObjCtpProgram::ParseGridRPM() {
    const auto R = InvertQuantTable(&Data[kOffsetQuantRPM], 255);
    TCtpTableName nodes{};
    for (int i = 0; i < 16; ++i) {
        // Every sixteenth byte is a node, and R gives its speed in steps: R[16] = 20 at a step of
        // 30 is 600.
        nodes[static_cast<size_t>(i)] = R[static_cast<size_t>(16 * i)] * ValueStepRPM;
        if (nodes[static_cast<size_t>(i)] > 12000) {
            ParseError = QStringLiteral("Первышен диапазон квантования по оборотам.");
            return false;
        }
        if (i > 0 && nodes[static_cast<size_t>(i)] < nodes[static_cast<size_t>(i - 1)]) {
            ParseError = QStringLiteral("Неверный порядок диапазона квантования по оборотам.");
            return false;
        }
    }
    // Stored only after all 16 nodes have passed, so a refused grid leaves the former one in
    // place.
    ValueRPM = nodes;
    return true;
}

bool TObjCtpProgram::ParseGridDros() {
    const auto R = InvertQuantTable(&Data[kOffsetQuantDros], 100);
    TCtpTableName nodes{};
    for (int i = 0; i < 16; ++i) {
        nodes[static_cast<size_t>(i)] = R[static_cast<size_t>(16 * i)];
        // R[0] is 255 when the table starts above 0, so such a table is refused here at i = 0.
        if (nodes[static_cast<size_t>(i)] > 100) {
            ParseError = QStringLiteral("Первышен диапазон квантования по дроселю.");
            return false;
        }
        if (i > 0 && nodes[static_cast<size_t>(i)] < nodes[static_cast<size_t>(i - 1)]) {
            ParseError = QStringLiteral("Неверный порядок диапазона квантования по дроселю.");
            return false;
        }
    }
    ValueDros = nodes;
    return true;
}

void TObjCtpProgram::ParseTableBCN() {
    // A byte counts 8/3: 50 becomes 133 and 255 becomes 680, the cap that GetBcnLog applies.
    for (size_t k = 0; k < 256; ++k)
        ValueBCN[k] = static_cast<int32_t>(std::nearbyint(Data[kOffsetBCN + k] * 8.0 / 3.0));
}

void TObjCtpProgram::ParseTablePCN() {
    // The byte 128 stands for 1.0, and 255 for 1.9921875.
    for (size_t k = 0; k < 256; ++k)
        ValuePCN[k] = Data[kOffsetPCN + k] / 128.0;
}

bool TObjCtpProgram::Parse() {
    // ParseError is left alone here, so the reason for a failed file load stays readable.
    if (!IsLoaded) {
        IsParsed = false;
        return false;
    }
    // The first failure stops the chain and leaves its message in ParseError. Fields set by
    // earlier steps keep their new values, while BCN and PCN are not touched.
    IsParsed = ParseStepRPM() && ParseGridRPM() && ParseGridDros();
    if (IsParsed) {
        ParseTableBCN();
        ParseTablePCN();
        ParseError.clear();
    }
    return IsParsed;
}
