#pragma once

#include "UObjLogItem.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

struct TSampleChunk;

// The samples a point keeps, in arrival order, packed: a season of driving is a million of
// them, kept in the points, the undo steps and the saves under way at once.
//
// Samples are packed in chunks of kChunkSize, each field a column of the fewest bits that hold
// its values there: a field that does not change costs nothing, a byte of the live-data block
// is kept as that byte, a value read back from a log as its integer of tenths or thousandths.
// Every column gives back exactly what it was given (each value is checked when packed, and a
// field that packs no other way keeps its float's bits), so a sample reads back equal to the
// one added. The newest samples wait unpacked until a chunk fills.
//
// A packed chunk never changes: copies of a store share them, so copying a point, an undo step
// or a save's snapshot of the points costs the unpacked tail only, and a copy may be read on
// another thread while the original goes on learning.
class TSampleStore {
public:
    static constexpr size_t kChunkSize = 256;

    TSampleStore();
    TSampleStore(const TSampleStore&);
    TSampleStore(TSampleStore&&) noexcept;
    TSampleStore& operator=(const TSampleStore&);
    TSampleStore& operator=(TSampleStore&&) noexcept;
    ~TSampleStore();

    size_t size() const { return Packed + Tail.size(); }
    bool empty() const { return size() == 0; }
    int ItemCount() const { return static_cast<int>(size()); }
    // The sample at Index, unpacked.
    TObjLogItem At(size_t Index) const;
    // Unpacks from Index on, in order, into Each.
    void ForEach(size_t From, const std::function<void(const TObjLogItem&)>& Each) const;

    void Add(const TObjLogItem& Item);
    // Keeps the first Count samples.
    void Truncate(size_t Count);
    void Clear();
    // Packs the waiting tail as well: after a bulk load, so that no point keeps unpacked
    // samples. The next Add unpacks the last chunk again.
    void Pack();
    // Memory held, in bytes (chunks shared with copies counted whole).
    size_t HeldBytes() const;

    // Reads the samples by value, unpacking each as it is reached.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = TObjLogItem;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TObjLogItem;
        const_iterator(const TSampleStore* Store, size_t Index) : S(Store), I(Index) {}
        TObjLogItem operator*() const { return S->At(I); }
        const_iterator& operator++() {
            ++I;
            return *this;
        }
        const_iterator operator++(int) { return {S, I++}; }
        bool operator==(const const_iterator& o) const { return I == o.I; }

    private:
        const TSampleStore* S;
        size_t I;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    std::vector<std::shared_ptr<const TSampleChunk>> Chunks;
    size_t Packed = 0; // samples in Chunks; all but the last chunk are full
    std::vector<TObjLogItem> Tail;

    void UnpackLast();
};

// Samples handed out in order on whatever thread writes them: what they come from must stay
// as it is until the reading ends (a snapshot of stores does).
struct TSampleSource {
    size_t Count = 0;
    std::function<void(const std::function<void(const TObjLogItem&)>& Each)> ForEach;
};

// The samples of these stores in order, taken now: the stores may change afterwards.
TSampleSource SnapshotOf(std::vector<TSampleStore> Stores);
