#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The ECU's side of the K-line framing, written apart from the tuner's so that each checks the
// other: format byte (10xxxxxx, length in the low six bits or 0 with a separate length byte),
// target, source, [length], service, data, checksum (sum modulo 256).

struct TEcuRequest {
    uint8_t Target = 0;
    uint8_t Source = 0;
    uint8_t Service = 0;
    std::vector<uint8_t> Data; // after the service identifier
};

// Collects received bytes into requests. Bytes that cannot start a frame are skipped; a frame
// with a wrong checksum is dropped whole, as an ECU ignores a garbled request.
class TEcuFrameParser {
public:
    // The request completed by this byte, if any.
    std::optional<TEcuRequest> Feed(uint8_t Byte);
    void Reset() { Pending.clear(); }
    bool Busy() const { return !Pending.empty(); }
    uint64_t BadFrames() const { return Bad; }

private:
    std::vector<uint8_t> Pending;
    uint64_t Bad = 0;
};

// An answer from the ECU (10) to the tester (F1). Long: the length travels in its own byte
// after format 80, as the live-data answer of real units does.
std::vector<uint8_t> EcuAnswerFrame(const std::vector<uint8_t>& ServiceAndData, bool Long);
uint8_t EcuChecksum(const uint8_t* Bytes, size_t Count);
