/*
 * Keeps samples as columns of bit-packed integers and rebuilds them on reading. New samples gather
 * in Tail; PackChunk turns them into a TSampleChunk, storing for each field its lowest code and
 * every sample's distance from it, and Unpack reverses this for At and ForEach. A float first
 * becomes an integer through the first coding that restores its exact bits. An index finds its
 * chunk by division, so all chunks but the last must be full, and a short last chunk may exist
 * only while Tail is empty; Add and Truncate call UnpackLast to keep that so.
 */
#include "USampleStore.h"

#include "USampleFields.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {
using K = TSampleFieldKind;

// How a column's integers stand for its field's values.
enum class TCoding : uint8_t {
    Int,     // the integer itself (integers and Booleans)
    Block,   // a Single: the raw byte or word it was decoded from
    Decimal, // a Single: the integer of its log text, over 10 ^ Decimals
    Bits,    // a Single: its bits
};

// Sample i of a column is Base plus the Width bits found i * Width bits after the start of Word.
// Values from 2000 to 2100 give Base 2000 and a span of 100, so Width is 7.
struct TColumn {
    uint32_t Base = 0; // added to every stored value, modulo 2^32
    // Counted in 64-bit words. A full chunk needs at most 128 words per column at 32 bits, 7040
    // for 55 columns, which fits; a much larger kChunkSize would not.
    uint16_t Word = 0; // where the column starts in the chunk's bits
    uint8_t Width = 0; // bits per sample; 0: every sample holds Base
    TCoding Coding = TCoding::Int;
};

// Indexed by Decimals without a check, so a row may ask for 0 to 3 decimals.
constexpr std::array<double, 4> kPow10 = {1, 10, 100, 1000};

float SingleOf(const TObjLogItem& Item, const TSampleField& F) {
    float v;
    std::memcpy(&v, reinterpret_cast<const char*>(&Item) + F.Offset, sizeof v);
    return v;
}

// Both the check in CodeOf and the unpacking in Put decode here, so a code accepted when packing
// gives the same float when read.
float SingleFrom(const TSampleField& F, uint32_t U, TCoding Coding) {
    // Base is added modulo 2^32, so a negative code arrives wrapped: 0xFFFFFFF1 is -15.
    const auto code = static_cast<int32_t>(U);
    switch (Coding) {
    case TCoding::Block: {
        const TBlockFormula& b = F.Block;
        return static_cast<float>(static_cast<long double>(code + b.Pre) * b.Mul / b.Div + b.Post);
    }
    case TCoding::Decimal:
        return static_cast<float>(static_cast<double>(code) /
                                  kPow10[static_cast<size_t>(F.Decimals)]);
    // U is the float's own bit pattern, which also carries NaN, infinities and negative zero. Int
    // does not arise for a Single.
    case TCoding::Bits:
    case TCoding::Int:
        break;
    }
    return std::bit_cast<float>(U);
}

void Put(TObjLogItem& Item, const TSampleField& F, uint32_t U, TCoding Coding) {
    char* p = reinterpret_cast<char*>(&Item) + F.Offset;
    auto write = [p](auto v) { std::memcpy(p, &v, sizeof v); };
    switch (F.Kind) {
    case K::Bool:
        write(U != 0);
        return;
    case K::U8:
        write(static_cast<uint8_t>(U));
        return;
    case K::U16:
        write(static_cast<uint16_t>(U));
        return;
    case K::I16:
        // The low 16 bits hold the signed value: 0xFFFFFFFD becomes 0xFFFD, which is -3.
        write(static_cast<int16_t>(static_cast<uint16_t>(U)));
        return;
    case K::U32:
        write(U);
        return;
    case K::Single:
        break;
    }
    write(SingleFrom(F, U, Coding));
}

// The integer that gives V back exactly under Coding, if there is one.
bool CodeOf(const TSampleField& F, float V, TCoding Coding, int64_t& Code) {
    if (Coding == TCoding::Bits) {
        Code = std::bit_cast<uint32_t>(V);
        return true;
    }
    // NaN and infinities have no integer to round to, so they are left to Bits.
    if (!std::isfinite(V)) return false;
    if (Coding == TCoding::Block) {
        const TBlockFormula& b = F.Block;
        // The block formula solved for raw: a voltage of 13.2 gives (13.2 - 5.2) * 1 / 0.05 - 0 =
        // 160.
        const long double raw = (static_cast<long double>(V) - b.Post) * b.Div / b.Mul - b.Pre;
        // Keeps llround within its range; written as a negation so that a NaN fails too.
        if (!(std::fabs(raw) < 1e6L)) return false;
        Code = std::llround(raw);
        // A signed byte has RawMax 255, which gives -128 to 127.
        const int64_t low = b.RawSigned ? -static_cast<int64_t>(b.RawMax / 2) - 1 : 0;
        const int64_t high = b.RawSigned ? b.RawMax / 2 : b.RawMax;
        if (Code < low || Code > high) return false;
    } else {
        const double scaled = static_cast<double>(V) * kPow10[static_cast<size_t>(F.Decimals)];
        // Within this bound a code fits int32_t, and two codes lie at most 4e9 apart, which is
        // below 2^32, so no column needs more than 32 bits.
        if (!(std::fabs(scaled) < 2e9)) return false;
        Code = std::llround(scaled);
    }
    // Rounding finds some integer for nearly any value; decoding it again decides whether it is
    // exact. With one decimal 14.73 rounds to 147, decodes to 14.7 and is refused. Bits are
    // compared because == would accept 0 for negative zero.
    return std::bit_cast<uint32_t>(SingleFrom(F, static_cast<uint32_t>(Code), Coding)) ==
           std::bit_cast<uint32_t>(V);
}

// Fields run from the low bits up and may cross into the next word: at Width 7, sample 9 starts at
// bit 63 and takes one bit from the first word and six from the second. Widths stay within 32, so
// a crossing means s is above 32 and neither shift reaches 64.
uint64_t GetBits(const uint64_t* W, size_t Bit, unsigned Width) {
    if (Width == 0) return 0;
    const size_t k = Bit >> 6;
    const unsigned s = Bit & 63;
    uint64_t v = W[k] >> s;
    if (s + Width > 64) v |= W[k + 1] << (64 - s);
    return v & ((uint64_t(1) << Width) - 1);
}

// Bits are ORed in, so the words must start as zero and each slot be written once. V must fit in
// Width or it spills into the next sample.
void PutBits(uint64_t* W, size_t Bit, unsigned Width, uint64_t V) {
    if (Width == 0) return;
    const size_t k = Bit >> 6;
    const unsigned s = Bit & 63;
    W[k] |= V << s;
    if (s + Width > 64) W[k + 1] |= V >> (64 - s);
}
} // namespace

struct TSampleChunk {
    uint32_t Count = 0;
    std::array<TColumn, kSampleFieldCount> Columns{};
    std::vector<uint64_t> Bits;

    // Index must be below Count; it is not checked. Every field of the table is written, so Item
    // may hold an earlier sample.
    void Unpack(size_t Index, TObjLogItem& Item) const {
        const std::array<TSampleField, kSampleFieldCount>& fields = SampleFields();
        for (size_t j = 0; j < kSampleFieldCount; ++j) {
            const TColumn& c = Columns[j];
            const uint64_t delta = GetBits(Bits.data() + c.Word, Index * c.Width, c.Width);
            // The sum wraps on purpose: a Base of -15, held as 0xFFFFFFF1, plus a delta of 20
            // gives 5.
            Put(Item, fields[j], c.Base + static_cast<uint32_t>(delta), c.Coding);
        }
    }
};

namespace {
// An integer column is read twice, for its range and then for its bits, rather than through a
// block of codes: most columns hold still within a chunk and need no second reading.
template <typename T> T ValueAt(const TObjLogItem& Item, size_t Offset) {
    T v;
    std::memcpy(&v, reinterpret_cast<const char*>(&Item) + Offset, sizeof v);
    return v;
}

template <typename T>
std::pair<int64_t, int64_t> IntRange(const TObjLogItem* Items, size_t Count, size_t Offset) {
    // The limits start crossed so that the first value sets both; Count must be at least 1.
    T low = std::numeric_limits<T>::max(), high = std::numeric_limits<T>::lowest();
    for (size_t i = 0; i < Count; ++i) {
        const T v = ValueAt<T>(Items[i], Offset);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // Widened to 64 bits so that high - low cannot overflow for any of the field types.
    return {static_cast<int64_t>(low), static_cast<int64_t>(high)};
}

template <typename T>
void PutInts(const TObjLogItem* Items, size_t Count, size_t Offset, int64_t Low, unsigned Width,
             uint64_t* W) {
    for (size_t i = 0; i < Count; ++i)
        PutBits(W, i * Width, Width,
                static_cast<uint64_t>(static_cast<int64_t>(ValueAt<T>(Items[i], Offset)) - Low));
}

// Calls Do with a value of the field's integer type.
template <typename TDo> auto WithIntType(K Kind, TDo&& Do) {
    // The value passed only carries a type, which the callers take with decltype. They call this
    // for integer kinds alone.
    switch (Kind) {
    case K::Bool:
        return Do(bool{});
    case K::U8:
        return Do(uint8_t{});
    case K::U16:
        return Do(uint16_t{});
    case K::I16:
        return Do(int16_t{});
    case K::U32:
    case K::Single:
        break;
    }
    return Do(uint32_t{});
}

// True when every value of the column has its code under Coding. A value equal to the one
// before it has that one's code: columns change seldom from sample to sample, and the codes
// cost long double arithmetic.
bool SingleCodes(const TObjLogItem* Items, size_t Count, const TSampleField& F, TCoding Coding,
                 int64_t* Code) {
    uint32_t before = 0;
    for (size_t i = 0; i < Count; ++i) {
        const float v = SingleOf(Items[i], F);
        const auto bits = std::bit_cast<uint32_t>(v);
        // Without the test on i, a first value of 0.0, whose bits equal the initial before, would
        // copy from Code[-1].
        if (i > 0 && bits == before) {
            Code[i] = Code[i - 1];
            continue;
        }
        // Codes written so far are left behind; the next coding starts again from the first
        // sample.
        if (!CodeOf(F, v, Coding, Code[i])) return false;
        before = bits;
    }
    return true;
}

// The bytes of the item in which some sample differs from the first. Most columns hold still
// within a chunk: theirs are the first sample's value throughout, found without a reading
// sample by sample.
using TChangedBytes = std::array<unsigned char, sizeof(TObjLogItem)>;
TChangedBytes ChangedBytes(const TObjLogItem* Items, size_t Count) {
    // Compared a word at a time.
    constexpr size_t kWords = (sizeof(TObjLogItem) + 7) / 8;
    // Zeroed because 108 bytes fill 13 and a half words: the unused end of the last word must
    // compare equal.
    std::array<uint64_t, kWords> first{}, changed{};
    std::memcpy(first.data(), &Items[0], sizeof(TObjLogItem));
    for (size_t i = 1; i < Count; ++i) {
        std::array<uint64_t, kWords> w{};
        std::memcpy(w.data(), &Items[i], sizeof(TObjLogItem));
        // Differences accumulate, so a field that goes 800, 810, 800 stays marked although it ends
        // where it began.
        for (size_t k = 0; k < kWords; ++k)
            changed[k] |= w[k] ^ first[k];
    }
    TChangedBytes bytes;
    std::memcpy(bytes.data(), changed.data(), bytes.size());
    return bytes;
}

bool Changes(const TChangedBytes& Changed, const TSampleField& F) {
    // These sizes must match the types KindOf maps to each kind, or a change in a field's upper
    // bytes would go unseen.
    const size_t size = F.Kind == K::Bool || F.Kind == K::U8      ? 1
                        : F.Kind == K::U32 || F.Kind == K::Single ? 4
                                                                  : 2;
    for (size_t k = F.Offset; k < F.Offset + size; ++k)
        if (Changed[k] != 0) return true;
    return false;
}

// Works in two passes: the first settles each column's coding, range and width, and with them the
// total size; the second writes the bits. Count must be at least 1, since the first sample is read
// unconditionally.
std::shared_ptr<const TSampleChunk> PackChunk(const TObjLogItem* Items, size_t Count) {
    auto chunk = std::make_shared<TSampleChunk>();
    chunk->Count = static_cast<uint32_t>(Count);
    const std::array<TSampleField, kSampleFieldCount>& fields = SampleFields();
    // The Singles' codes, column after column; kept from chunk to chunk, so that packing
    // allocates nothing but the chunk.
    thread_local std::vector<int64_t> codes;
    // Column j has its codes from j * Count on. The buffer only grows and belongs to the thread,
    // so stores may pack on several threads at once.
    if (codes.size() < kSampleFieldCount * Count) codes.resize(kSampleFieldCount * Count);
    // The second pass subtracts the full signed low; Base has it modulo 2^32 and would give wrong
    // distances for negative values.
    std::array<int64_t, kSampleFieldCount> lows{};
    const TChangedBytes changed = ChangedBytes(Items, Count);
    size_t words = 0;
    for (size_t j = 0; j < kSampleFieldCount; ++j) {
        const TSampleField& f = fields[j];
        TColumn& c = chunk->Columns[j];
        std::pair<int64_t, int64_t> range;
        // A column that holds still reads as its first value alone.
        const size_t read = Changes(changed, f) ? Count : 1;
        if (f.Kind != K::Single) {
            range = WithIntType(
                f.Kind, [&](auto t) { return IntRange<decltype(t)>(Items, read, f.Offset); });
        } else {
            int64_t* code = codes.data() + j * Count;
            // The first way that gives every value of the column back exactly.
            for (TCoding coding : {TCoding::Block, TCoding::Decimal, TCoding::Bits}) {
                if (coding == TCoding::Block && !f.Block.Present) continue;
                // One coding serves the whole column, so a single value that fails moves all of it
                // to the next. Bits accepts everything, so a coding is always found.
                if (SingleCodes(Items, read, f, coding, code)) {
                    c.Coding = coding;
                    break;
                }
            }
            // A still column has just one code written; its width comes out 0, and the second pass
            // skips it before reading the others.
            const auto [low, high] = std::minmax_element(code, code + read);
            range = {*low, *high};
        }
        const auto [low, high] = range;
        const auto span = static_cast<uint64_t>(high - low);
        lows[j] = low;
        c.Base = static_cast<uint32_t>(low);
        c.Width = static_cast<uint8_t>(std::bit_width(span));
        c.Word = static_cast<uint16_t>(words);
        // Each column starts on a fresh word: 256 samples of 7 bits are 1792 bits, exactly 28
        // words, while 3 samples take 21 bits and still one word.
        words += (Count * c.Width + 63) / 64;
    }
    chunk->Bits.assign(words + 1, 0); // one more: a read may look one word past its column
    for (size_t j = 0; j < kSampleFieldCount; ++j) {
        const TSampleField& f = fields[j];
        const TColumn& c = chunk->Columns[j];
        if (c.Width == 0) continue;
        uint64_t* w = chunk->Bits.data() + c.Word;
        if (f.Kind != K::Single) {
            WithIntType(f.Kind, [&](auto t) {
                PutInts<decltype(t)>(Items, Count, f.Offset, lows[j], c.Width, w);
            });
            continue;
        }
        const int64_t* code = codes.data() + j * Count;
        for (size_t i = 0; i < Count; ++i)
            PutBits(w, i * c.Width, c.Width, static_cast<uint64_t>(code[i] - lows[j]));
    }
    return chunk;
}
} // namespace

TSampleStore::TSampleStore() = default;
TSampleStore::TSampleStore(const TSampleStore&) = default;
// A moved-from store must be empty and usable. A default move would leave Packed at its old number
// with no chunks behind it, and size() would count samples that are gone.
TSampleStore::TSampleStore(TSampleStore&& Other) noexcept
    : Chunks(std::move(Other.Chunks)), Packed(Other.Packed), Tail(std::move(Other.Tail)) {
    Other.Chunks.clear();
    Other.Tail.clear();
    Other.Packed = 0;
}
TSampleStore& TSampleStore::operator=(const TSampleStore&) = default;
TSampleStore& TSampleStore::operator=(TSampleStore&& Other) noexcept {
    // Assigning a store to itself would otherwise clear it.
    if (this != &Other) {
        Chunks = std::move(Other.Chunks);
        Packed = Other.Packed;
        Tail = std::move(Other.Tail);
        Other.Chunks.clear();
        Other.Tail.clear();
        Other.Packed = 0;
    }
    return *this;
}
TSampleStore::~TSampleStore() = default;

TObjLogItem TSampleStore::At(size_t Index) const {
    // Index must be below size(). With 600 samples, 512 are packed: index 300 is sample 44 of
    // chunk 1, and index 520 is Tail[8].
    if (Index >= Packed) return Tail[Index - Packed];
    TObjLogItem item;
    Chunks[Index / kChunkSize]->Unpack(Index % kChunkSize, item);
    return item;
}

void TSampleStore::ForEach(size_t From, const std::function<void(const TObjLogItem&)>& Each) const {
    // One item is reused for all packed samples, so Each must copy what it wants to keep. It must
    // not change this store while the loop runs.
    TObjLogItem item;
    for (size_t k = From / kChunkSize; k < Chunks.size() && k * kChunkSize < Packed; ++k) {
        const TSampleChunk& chunk = *Chunks[k];
        // Only the chunk that holds From starts part way: From 300 begins at 44 in chunk 1, and
        // later chunks begin at 0.
        for (size_t i = k * kChunkSize < From ? From % kChunkSize : 0; i < chunk.Count; ++i) {
            chunk.Unpack(i, item);
            Each(item);
        }
    }
    for (size_t i = From > Packed ? From - Packed : 0; i < Tail.size(); ++i)
        Each(Tail[i]);
}

void TSampleStore::Add(const TObjLogItem& Item) {
    // After Pack the last chunk may be short; it has to go back to Tail first, or the next chunk
    // would follow a gap and division would find the wrong samples.
    if (Tail.empty() && Packed % kChunkSize != 0) UnpackLast();
    if (Tail.capacity() == 0) Tail.reserve(16);
    Tail.push_back(Item);
    if (Tail.size() < kChunkSize) return;
    Chunks.push_back(PackChunk(Tail.data(), Tail.size()));
    Packed += Tail.size();
    // clear keeps the capacity, so the next chunk fills without allocating.
    Tail.clear();
}

// Needs at least one chunk and a Tail with nothing to keep, since Tail is overwritten.
void TSampleStore::UnpackLast() {
    // This copy of the pointer keeps the chunk alive after pop_back. Other stores that share it
    // are untouched.
    const std::shared_ptr<const TSampleChunk> last = Chunks.back();
    Chunks.pop_back();
    Packed -= last->Count;
    Tail.resize(last->Count);
    for (size_t i = 0; i < last->Count; ++i)
        last->Unpack(i, Tail[i]);
}

void TSampleStore::Truncate(size_t Count) {
    if (Count >= size()) return;
    if (Count >= Packed) {
        Tail.resize(Count - Packed);
        return;
    }
    // Cutting inside the packed part: from 600 samples to 300, whole is 1 and rest 44. Two chunks
    // stay, the second is unpacked into Tail, leaving Packed at 256, and Tail is cut to 44.
    Tail.clear();
    const size_t whole = Count / kChunkSize, rest = Count % kChunkSize;
    Chunks.resize(whole + (rest != 0 ? 1 : 0));
    // UnpackLast subtracts the chunk's own Count, which may be short, so the same number has to be
    // in Packed here.
    Packed = whole * kChunkSize + (rest != 0 ? Chunks.back()->Count : 0);
    if (rest != 0) {
        UnpackLast();
        Tail.resize(rest);
    }
}

void TSampleStore::Clear() {
    Chunks.clear();
    Packed = 0;
    Tail = {};
}

void TSampleStore::Pack() {
    // PackChunk cannot take zero samples. With a tail waiting, all earlier chunks are full, so
    // adding a short one here keeps the order.
    if (Tail.empty()) return;
    Chunks.push_back(PackChunk(Tail.data(), Tail.size()));
    Packed += Tail.size();
    Tail = {};
}

size_t TSampleStore::HeldBytes() const {
    // Counts capacities, since reserved room is held too. Allocator and shared_ptr overhead is
    // left out.
    size_t n = sizeof *this + Chunks.capacity() * sizeof(Chunks[0]) +
               Tail.capacity() * sizeof(TObjLogItem);
    for (const auto& c : Chunks)
        n += sizeof(TSampleChunk) + c->Bits.capacity() * sizeof(uint64_t);
    return n;
}

TSampleSource SnapshotOf(std::vector<TSampleStore> Stores) {
    // The function below owns the stores through this pointer, so copies of the source share one
    // set and it lives until the last copy is gone.
    auto held = std::make_shared<const std::vector<TSampleStore>>(std::move(Stores));
    TSampleSource s;
    for (const TSampleStore& store : *held)
        s.Count += store.size();
    s.ForEach = [held](const std::function<void(const TObjLogItem&)>& Each) {
        for (const TSampleStore& store : *held)
            store.ForEach(0, Each);
    };
    return s;
}
