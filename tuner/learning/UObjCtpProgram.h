#pragma once

#include "UGridGeometry.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

using TCtpBufProgram = std::array<uint8_t, 65536>;
using TCtpTableName = std::array<int32_t, kGridSize>;
using TCtpTableBCN = std::array<int32_t, kRtCount>;
using TCtpTablePCN = std::array<double, kRtCount>;

// Where an image keeps its tables: the speed and throttle quantisation (256 and 101 bytes) and
// the BCN and PCN tables (256 bytes each).
inline constexpr int kOffsetQuantRPM = 0x613C;
inline constexpr int kOffsetQuantDros = 0x7208;
inline constexpr int kOffsetBCN = 0x75EF;
inline constexpr int kOffsetPCN = 0x7CF7;

// What the tuner needs of a firmware image: the operating-point grid (16 speeds by 16 throttle
// positions), the speed quantisation step, and the BCN and PCN tables, stored with the
// throttle index as the row (element CtpTableIndex).
class TObjCtpProgram {
public:
    QString ParseError;
    int32_t ValueStepRPM = 30;
    TCtpTableName ValueRPM{};
    TCtpTableName ValueDros{};
    TCtpTableBCN ValueBCN{};
    TCtpTablePCN ValuePCN{};
    bool FlagErrorPacked = false;
    QString ProgName;

    // The built-in defaults, no image.
    TObjCtpProgram();
    // The defaults, then the file loaded (not parsed); ParseError tells a failure.
    explicit TObjCtpProgram(const QString& FileName);

    // Parses the loaded image into the public fields; false with ParseError on failure.
    bool Parse();
    bool Loaded() const { return IsLoaded; }
    bool Parsed() const { return IsParsed; }

    // An image already in memory (tests, benchmarks, unpacked data); false unless 65536 bytes.
    bool LoadImage(const QByteArray& bytes);

    // Exposed for tests: R[x] = input for grid coordinate x; 255 where unset.
    static std::array<uint8_t, 256> InvertQuantTable(const uint8_t* table, int N);

private:
    TCtpBufProgram Data{};
    bool IsLoaded = false;
    bool IsParsed = false;

    void LoadDefaults();
    int FindSignature() const;
    bool ParseStepRPM();
    bool ParseGridRPM();
    bool ParseGridDros();
    void ParseTableBCN();
    void ParseTablePCN();
};
