#include "UWidebandInnovate.h"

#include <algorithm>

namespace {
// The header's fixed bits: in its first byte (bits 15, 13 and 9 of the word) and its second
// (bit 7); no other pair of bytes in the stream has them, as every later byte keeps bit 7 clear.
constexpr uint8_t kHeadMask = 0xA2;
constexpr uint8_t kSecondMask = 0x80;
constexpr uint8_t kDataBit = 0x10; // bit 12 of the header: a data packet, not a query's answer
// A lambda channel's first word: bit 14 set, bits 15, 13 and 7 clear, bit 9 set.
constexpr uint16_t kLambdaMask = 0xE280;
constexpr uint16_t kLambdaFixed = 0x4200;
constexpr uint16_t kChannelFlag = 0x4000;
// Its second word and an auxiliary word: bits 15, 14 and 7 clear.
constexpr uint16_t kPlainMask = 0xC080;
// Garbage since the last good packet that means the stream is not this protocol at this speed:
// some eight packets' worth of bytes, or three packets in a row that break the format.
constexpr uint64_t kNoSyncBytes = 48;
constexpr uint64_t kNoSyncFrames = 3;

bool HeadByte(uint8_t b) {
    return (b & kHeadMask) == kHeadMask;
}

uint16_t WordAt(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
} // namespace

bool DecodeInnovateLambda(uint16_t First, uint16_t Second, double Stoichiometric,
                          TWidebandReading& Out) {
    const int function = (First >> 10) & 7;
    // Thirteen bits split around the bytes' clear top bits.
    const int value = ((Second >> 1) & 0x1F80) | (Second & 0x7F);
    switch (function) {
    case 0:
        Out.State = TWidebandState::Valid;
        Out.Lambda = 0.5 + value / 1000.0;
        Out.Afr = Out.Lambda * Stoichiometric;
        return true;
    case 1:
        Out.State = TWidebandState::O2Percent;
        Out.O2Percent = value / 10.0;
        return true;
    case 2:
        Out.State = TWidebandState::FreeAirCal;
        return true;
    case 3:
        Out.State = TWidebandState::NeedsCalibration;
        return true;
    case 4:
        Out.State = TWidebandState::Warming;
        Out.WarmupPercent = value / 10.0;
        return true;
    case 5:
        Out.State = TWidebandState::HeaterCal;
        Out.Countdown = value;
        return true;
    case 6:
        Out.State = TWidebandState::Error;
        Out.ErrorCode = value;
        return true;
    default:
        return false;
    }
}

void TInnovateParser::Feed(const uint8_t* Bytes, size_t Count, int64_t TimeMs,
                           std::vector<TWidebandReading>& Out) {
    Counts.Bytes += Count;
    // Small pieces: Pending never grows past one packet plus the piece taken in.
    while (Count > 0) {
        const size_t take = std::min(Count, kMaxPacket);
        Pending.insert(Pending.end(), Bytes, Bytes + take);
        Bytes += take;
        Count -= take;
        Drain(TimeMs, Out);
    }
}

void TInnovateParser::Discard(size_t Count) {
    Counts.BadBytes += Count;
    Counts.BadBytesSinceGood += Count;
}

bool TInnovateParser::LostSync() const {
    return Counts.BadBytesSinceGood >= kNoSyncBytes || Counts.BadFramesSinceGood >= kNoSyncFrames;
}

void TInnovateParser::Drain(int64_t TimeMs, std::vector<TWidebandReading>& Out) {
    const size_t n = Pending.size();
    const uint8_t* p = Pending.data();
    size_t at = 0;
    while (at < n) {
        size_t head = at;
        while (head < n && !(HeadByte(p[head]) && (head + 1 == n || (p[head + 1] & kSecondMask))))
            ++head;
        Discard(head - at);
        at = head;
        if (head + 1 >= n) break; // nothing, or a first byte whose partner is still to come
        const size_t words = static_cast<size_t>((p[head] & 1) << 7 | (p[head + 1] & 0x7F));
        const size_t end = std::min(n, head + 2 + 2 * words);
        // A byte with its top bit set inside the packet: the header was garbage (its second
        // byte may be the first of the real one), or the packet was cut short by the next one;
        // look again from the byte after this header's first.
        if (std::any_of(p + head + 2, p + end, [](uint8_t b) { return (b & 0x80) != 0; })) {
            Discard(1);
            at = head + 1;
            continue;
        }
        if (end < head + 2 + 2 * words) break; // the rest is still to come
        bool lambda = false;
        if (TakePacket(p + head + 2, words, (p[head] & kDataBit) != 0, TimeMs, Out, lambda)) {
            ++Counts.Frames;
            // Only a lambda channel proves the sync: random bytes make short packets of
            // auxiliary words now and then, a channel with all its fixed bits hardly ever.
            if (lambda) Counts.BadBytesSinceGood = Counts.BadFramesSinceGood = 0;
        } else {
            ++Counts.BadFrames;
            ++Counts.BadFramesSinceGood;
            Discard(2 + 2 * words);
        }
        at = end;
    }
    Pending.erase(Pending.begin(), Pending.begin() + static_cast<std::ptrdiff_t>(at));
}

bool TInnovateParser::TakePacket(const uint8_t* Payload, size_t Words, bool Data, int64_t TimeMs,
                                 std::vector<TWidebandReading>& Out, bool& Lambda) {
    // A query's answer carries names and types, no measurement.
    if (!Data) return true;
    bool taken = false;
    TWidebandReading reading;
    for (size_t w = 0; w < Words;) {
        const uint16_t first = WordAt(Payload + 2 * w);
        if (!(first & kChannelFlag)) {
            if (first & kPlainMask) return false;
            ++w;
            continue;
        }
        if (w + 1 >= Words || (first & kLambdaMask) != kLambdaFixed) return false;
        const uint16_t second = WordAt(Payload + 2 * w + 2);
        if (second & kPlainMask) return false;
        // The first lambda channel is the sensor the tuner reads; a reserved status is none.
        if (!Lambda) taken = DecodeInnovateLambda(first, second, Stoichiometric, reading);
        Lambda = true;
        w += 2;
    }
    if (taken) {
        reading.TimeMs = TimeMs;
        Out.push_back(reading);
        ++Counts.Readings;
    }
    return true;
}
