#include "USampleFields.h"
#include "USampleStore.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

namespace {
// Field by field, floats by their bits: -0 is not 0 and a NaN is itself.
bool SameBits(const TObjLogItem& a, const TObjLogItem& b) {
    for (const TSampleField& f : SampleFields()) {
        const size_t size =
            f.Kind == TSampleFieldKind::Single || f.Kind == TSampleFieldKind::U32 ? 4
            : f.Kind == TSampleFieldKind::U16 || f.Kind == TSampleFieldKind::I16  ? 2
                                                                                  : 1;
        if (std::memcmp(reinterpret_cast<const char*>(&a) + f.Offset,
                        reinterpret_cast<const char*>(&b) + f.Offset, size) != 0)
            return false;
    }
    return true;
}

// What a live sample is: a data block decoded, then classified and judged.
TObjLogItem Live(std::mt19937& rng, uint32_t time) {
    TBufLogItem block{};
    for (uint8_t& b : block)
        b = static_cast<uint8_t>(rng());
    TObjLogItem item(block, static_cast<int32_t>(time));
    item.AdditIsSave = rng() % 2;
    item.AdditRtNum = static_cast<uint8_t>(rng());
    item.AdditRtRpm = static_cast<uint16_t>(item.AdditRtNum / 16);
    item.AdditRtDros = static_cast<uint8_t>(item.AdditRtNum % 16);
    item.AdditLocked = rng() % 7 == 0;
    item.StudyEngine = rng() % 2;
    item.StudyRpmDrosStan = rng() % 2;
    item.StudyRpmDrosRadius = rng() % 2;
    item.StudyO2Stan = rng() % 2;
    item.StudyO2Start = rng() % 2;
    item.StudyAlf = rng() % 2;
    item.StudyTWAT = rng() % 2;
    item.StudyAdsorber = rng() % 2;
    item.StudyFuel = rng() % 2;
    return item;
}

// Values no decoding gives: edited in the point view, or read from another program's log.
TObjLogItem Odd(std::mt19937& rng) {
    TObjLogItem item;
    const float odd[] = {-0.0f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -1e30f,
                         1.0f / 3,
                         12.34f,
                         std::numeric_limits<float>::denorm_min()};
    item.ItemKoef = odd[rng() % std::size(odd)];
    item.ItemFlowAirCycle = odd[rng() % std::size(odd)];
    item.ItemYOZ = static_cast<float>(static_cast<int>(rng() % 2000) - 1000) / 10.0f;
    item.ItemTWAT = static_cast<int16_t>(rng());
    item.ItemRPM_hh = static_cast<uint16_t>(rng());
    item.CounterTime = static_cast<uint32_t>(rng());
    item.AdditRtRpm = 65535;
    return item;
}

std::vector<TObjLogItem> Mixed(size_t Count, uint32_t Seed) {
    std::mt19937 rng(Seed);
    std::vector<TObjLogItem> items;
    for (size_t k = 0; k < Count; ++k)
        items.push_back(k % 5 == 3 ? Odd(rng) : Live(rng, static_cast<uint32_t>(k * 200)));
    return items;
}

void ExpectHolds(const TSampleStore& Store, const std::vector<TObjLogItem>& Items) {
    ASSERT_EQ(Store.size(), Items.size());
    for (size_t k = 0; k < Items.size(); ++k)
        ASSERT_TRUE(SameBits(Store.At(k), Items[k])) << "sample " << k;
    size_t k = 0;
    Store.ForEach(0, [&](const TObjLogItem& item) { EXPECT_TRUE(SameBits(item, Items[k++])); });
    EXPECT_EQ(k, Items.size());
}
} // namespace

// Each row names a member of its own kind, inside the item, and no two rows share a byte.
TEST(SampleStore, TheFieldTableNamesEachMemberOnce) {
    std::vector<int> owner(sizeof(TObjLogItem), -1);
    for (size_t j = 0; j < SampleFields().size(); ++j) {
        const TSampleField& f = SampleFields()[j];
        const size_t size =
            f.Kind == TSampleFieldKind::Single || f.Kind == TSampleFieldKind::U32 ? 4
            : f.Kind == TSampleFieldKind::U16 || f.Kind == TSampleFieldKind::I16  ? 2
                                                                                  : 1;
        ASSERT_LE(f.Offset + size, sizeof(TObjLogItem));
        for (size_t b = f.Offset; b < f.Offset + size; ++b) {
            EXPECT_EQ(owner[b], -1) << "rows " << owner[b] << " and " << j;
            owner[b] = static_cast<int>(j);
        }
        if (f.Kind == TSampleFieldKind::Single) {
            EXPECT_TRUE(f.Decimals == 1 || f.Decimals == 3);
        }
    }
}

// Every field of every kind of sample comes back bit for bit, whether it waits unpacked or was
// packed, across chunk edges, after a Pack of a partial chunk and the adds that unpack it again.
TEST(SampleStore, GivesBackEverySampleBitForBit) {
    const std::vector<TObjLogItem> items = Mixed(3 * TSampleStore::kChunkSize + 17, 1);
    for (size_t packAt : {size_t{0}, size_t{5}, TSampleStore::kChunkSize + 3}) {
        SCOPED_TRACE(packAt);
        TSampleStore store;
        std::vector<TObjLogItem> added;
        for (const TObjLogItem& item : items) {
            store.Add(item);
            added.push_back(item);
            if (added.size() == packAt) store.Pack();
        }
        ExpectHolds(store, added);
        store.Pack();
        ExpectHolds(store, added);
    }
}

// Truncating at any place (an undo takes back what came after its mark) keeps exactly the
// first samples, and the store goes on from there.
TEST(SampleStore, TruncatesAnywhereAndGoesOn) {
    const std::vector<TObjLogItem> items = Mixed(2 * TSampleStore::kChunkSize + 40, 2);
    const std::vector<TObjLogItem> more = Mixed(30, 3);
    for (size_t keep : {size_t{0}, size_t{1}, TSampleStore::kChunkSize,
                        TSampleStore::kChunkSize + 1, 2 * TSampleStore::kChunkSize + 39}) {
        SCOPED_TRACE(keep);
        TSampleStore store;
        for (const TObjLogItem& item : items)
            store.Add(item);
        store.Pack();
        store.Truncate(keep);
        std::vector<TObjLogItem> expected(items.begin(),
                                          items.begin() + static_cast<std::ptrdiff_t>(keep));
        ExpectHolds(store, expected);
        for (const TObjLogItem& item : more) {
            store.Add(item);
            expected.push_back(item);
        }
        ExpectHolds(store, expected);
    }
}

// A save reads its snapshot on another thread while the point goes on: learning, truncated by
// an undo, swapped for a re-learned list, cleared. The snapshot keeps what it took.
TEST(SampleStore, SnapshotsKeepWhatTheyTookWhileThePointGoesOn) {
    const std::vector<TObjLogItem> items = Mixed(5000, 4);
    TSampleStore point;
    for (size_t k = 0; k < 1000; ++k)
        point.Add(items[k]);
    const TSampleSource snapshot = SnapshotOf({point});
    ASSERT_EQ(snapshot.Count, 1000u);
    size_t read = 0;
    bool same = true;
    std::thread saver([&] {
        snapshot.ForEach(
            [&](const TObjLogItem& item) { same = same && SameBits(item, items[read++]); });
    });
    for (size_t k = 1000; k < 5000; ++k)
        point.Add(items[k]);
    point.Truncate(700);
    point.Add(items[4999]);
    TSampleStore relearned;
    relearned.Add(items[7]);
    std::swap(point, relearned);
    relearned = TSampleStore();
    point.Clear();
    saver.join();
    EXPECT_EQ(read, 1000u);
    EXPECT_TRUE(same);
    EXPECT_TRUE(point.empty());
}

// Live samples keep the block's bytes they were decoded from, not their floats: a store of them
// takes well under half of what the items themselves would.
TEST(SampleStore, LiveSamplesPackToTheirBlockBytes) {
    std::mt19937 rng(6);
    TSampleStore store;
    const size_t n = 8 * TSampleStore::kChunkSize;
    for (size_t k = 0; k < n; ++k)
        store.Add(Live(rng, static_cast<uint32_t>(k * 200)));
    EXPECT_LT(store.HeldBytes(), n * sizeof(TObjLogItem) / 2);
}
