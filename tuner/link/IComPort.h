#pragma once

#include "UPortOpenFailure.h"

#include <QString>
#include <cstdint>

// What the worker needs of a serial device: the real port, or a fake in tests. Used on one
// thread only; no call blocks longer than asked.
class IComPort {
public:
    enum class TWriteResult { Ok, Timeout, Failed, Unknown };
    // The driver's low-latency mode: on, not offered by this kind of device (a pseudo-terminal),
    // or asked for and not granted.
    enum class TLowLatency { On, NotOffered, Refused };

    virtual ~IComPort() = default;

    // On failure, Failure (when given) says why, as far as the system tells.
    virtual bool Open(const QString& Device, TPortOpenFailure* Failure) = 0;
    // The speed, 8N1, no flow control, both directions purged.
    virtual bool Configure(int32_t Speed) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    virtual bool SetSpeed(int32_t Speed) = 0;
    // The speed last set.
    virtual int32_t Speed() const = 0;
    // The speed the driver says the line runs at, which some chips change silently to one they
    // can make; 0 when the driver cannot tell.
    virtual int32_t DriverSpeed() const = 0;
    // Asks the driver to hand over received bytes at once instead of collecting them for a
    // while. Reason gets the system's words when the mode is refused.
    virtual TLowLatency RequestLowLatency(QString* Reason) = 0;
    // Drops what is queued in both directions, in the driver and in the port's own buffers.
    virtual void Purge() = 0;
    // Waits at most WaitMs for bytes. True with 1..MaxCount bytes when some arrived; false
    // with LineError set when the port reported an error (bytes of that poll are dropped).
    virtual bool Poll(uint8_t* Out, int MaxCount, int& Count, bool& LineError, int WaitMs) = 0;
    // Writes every byte within TimeoutMs; what could not be sent in time is discarded.
    virtual TWriteResult Write(const uint8_t* Bytes, int Count, int TimeoutMs, int& Written) = 0;
    // Holds the line low (a break) or releases it.
    virtual bool SetBreak(bool On) = 0;
};
