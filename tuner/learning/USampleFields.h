#pragma once

#include "UObjLogItem.h"

#include <array>
#include <cstddef>
#include <cstdint>

// What the sample store keeps of a sample: one row per field of TObjLogItem. A new field of the
// item gets its row here and nothing else changes: the store packs, unpacks and compares it
// from this table (a row left out would lose the field, which the store's tests catch).

enum class TSampleFieldKind : uint8_t { Bool, U8, U16, I16, U32, Single };

// A value decoded from a live-data block: ((raw + Pre) * Mul / Div) + Post, worked in long
// double as the decoding does, raw a byte or a word (signed byte when RawSigned). The store
// keeps the raw value where it gives the float back exactly.
struct TBlockFormula {
    bool Present = false;
    bool RawSigned = false;
    uint32_t RawMax = 0;
    int32_t Pre = 0;
    long double Mul = 1, Div = 1, Post = 0;
};

struct TSampleField {
    TSampleFieldKind Kind;
    size_t Offset; // of the member in TObjLogItem
    // Singles: the decimals a log writes them with; a value read back from a log is an integer
    // over this power of ten, kept as that integer.
    int Decimals = 0;
    TBlockFormula Block{};
};

constexpr size_t kSampleFieldCount = 55;
const std::array<TSampleField, kSampleFieldCount>& SampleFields();
