#pragma once

#include "UWidebandParser.h"

#include <vector>

// The serial chain of Innovate controllers: big-endian 16-bit words, 19200 8N1, no checksum.
// A packet is a header word (fixed bits that no other byte pair of the stream carries, and the
// length in words) followed by channels: a lambda channel of two words (bit 14 of its first word
// set) or an auxiliary channel of one; every byte after the header has its top bit clear. The
// first lambda channel of each data packet is the reading.
class TInnovateParser : public IWidebandParser {
public:
    explicit TInnovateParser(double Stoichiometric) : Stoichiometric(Stoichiometric) {}

    void Feed(const uint8_t* Bytes, size_t Count, int64_t TimeMs,
              std::vector<TWidebandReading>& Out) override;
    void Reset() override { Pending.clear(); }
    const TWidebandStreamStats& Stats() const override { return Counts; }
    // Bytes held for a packet still to be completed.
    size_t PendingBytes() const { return Pending.size(); }

    // The most a packet can hold: the header and 255 words.
    static constexpr size_t kMaxPacket = 2 + 2 * 255;

protected:
    bool LostSync() const override;

private:
    double Stoichiometric;
    std::vector<uint8_t> Pending; // at most one packet's bytes
    TWidebandStreamStats Counts;

    // Takes what Pending holds from its front: packets, and garbage before them.
    void Drain(int64_t TimeMs, std::vector<TWidebandReading>& Out);
    void Discard(size_t Count);
    // A packet's payload (the words after the header); false when it breaks the format.
    // Lambda tells whether it held a lambda channel.
    bool TakePacket(const uint8_t* Payload, size_t Words, bool Data, int64_t TimeMs,
                    std::vector<TWidebandReading>& Out, bool& Lambda);
};

// Decodes a lambda channel's two words into a reading (state and values); false for the
// reserved function code.
bool DecodeInnovateLambda(uint16_t First, uint16_t Second, double Stoichiometric,
                          TWidebandReading& Out);
