#pragma once

#include "UWidebandReading.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// What a parser has seen of its stream so far.
struct TWidebandStreamStats {
    uint64_t Bytes = 0;
    // Frames (packets or lines) taken, and the readings among them.
    uint64_t Frames = 0;
    uint64_t Readings = 0;
    // Bytes skipped while looking for a frame, and frames thrown away whole (a packet that
    // breaks the format, a line that says nothing readable).
    uint64_t BadBytes = 0;
    uint64_t BadFrames = 0;
    // Bytes and frames thrown away since the last frame taken: the stream's recent health.
    uint64_t BadBytesSinceGood = 0;
    uint64_t BadFramesSinceGood = 0;
};

// Why a stream gives no readings, as a flow phrases it for the user.
enum class TWidebandStreamFault {
    None,
    // Bytes arrive, but no frame of the protocol is found in them: the line runs at another
    // speed, or the controller speaks another protocol.
    NoSync,
};

// A short neutral reason, for logs: "" for None, "no sync: wrong baud rate or protocol?".
QString WidebandFaultReason(TWidebandStreamFault Fault);

// A stream parser of one protocol: fed the bytes as the port delivers them, cut anywhere, it
// returns the readings whose last byte arrived. It resynchronises after garbage, never holds more
// than one frame's worth of bytes, and counts what it throws away.
class IWidebandParser {
public:
    virtual ~IWidebandParser() = default;
    // Appends the readings completed by these bytes, stamped TimeMs, to Out.
    virtual void Feed(const uint8_t* Bytes, size_t Count, int64_t TimeMs,
                      std::vector<TWidebandReading>& Out) = 0;
    // Forgets a partial frame (a new connection); the statistics stay.
    virtual void Reset() = 0;
    virtual const TWidebandStreamStats& Stats() const = 0;
    TWidebandStreamFault Fault() const;

protected:
    // How much garbage since the last good frame means there is no sync.
    virtual bool LostSync() const = 0;
};

// Stoichiometric: the fuel's air-fuel ratio at lambda 1, which turns lambda into AFR and a text
// controller's AFR into lambda.
std::unique_ptr<IWidebandParser> MakeWidebandParser(TWidebandProtocol Protocol,
                                                    double Stoichiometric);
