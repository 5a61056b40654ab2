#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class QSerialPort;

// The serial device of one connection cycle, 8 data bits, no parity, one stop bit, no flow
// control. Used on one thread only (the worker's); it never blocks longer than asked.
class TComPort {
public:
    enum class TWriteResult { Ok, Timeout, Failed, Unknown };

    TComPort();
    ~TComPort();
    TComPort(const TComPort&) = delete;
    // The serial devices the system reports (device paths on Linux, COMn on Windows).
    static QStringList AvailablePorts();
    TComPort& operator=(const TComPort&) = delete;

    bool Open(const QString& Device);
    // The speed, 8N1, no flow control, both directions purged.
    bool Configure(int32_t Speed);
    void Close();
    bool IsOpen() const;

    bool SetSpeed(int32_t Speed);
    int32_t Speed() const;
    // Drops what is queued in both directions, in the driver and in the port's own buffers.
    void Purge();
    // Waits at most WaitMs for bytes. True with 1..MaxCount bytes when some arrived; false
    // with LineError set when the port reported an error (bytes of that poll are dropped).
    bool Poll(uint8_t* Out, int MaxCount, int& Count, bool& LineError, int WaitMs);
    // Writes every byte within TimeoutMs; what could not be sent in time is discarded.
    TWriteResult Write(const uint8_t* Bytes, int Count, int TimeoutMs, int& Written);
    // Holds the line low (a break) or releases it.
    bool SetBreak(bool On);

private:
    std::unique_ptr<QSerialPort> Port;
};
