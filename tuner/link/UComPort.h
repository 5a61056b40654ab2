#pragma once

#include "IComPort.h"

#include <QString>
#include <cstdint>
#include <memory>

class QSerialPort;

// The serial device of one connection cycle, 8 data bits, no parity, one stop bit, no flow
// control. Used on one thread only (the worker's); it never blocks longer than asked.
class TComPort : public IComPort {
public:
    TComPort();
    ~TComPort() override;
    TComPort(const TComPort&) = delete;
    TComPort& operator=(const TComPort&) = delete;

    bool Open(const QString& Device, TPortOpenFailure* Failure = nullptr) override;
    bool Configure(int32_t Speed) override;
    void Close() override;
    bool IsOpen() const override;

    bool SetSpeed(int32_t Speed) override;
    int32_t Speed() const override;
    int32_t DriverSpeed() const override;
    TLowLatency RequestLowLatency(QString* Reason) override;
    void Purge() override;
    bool Poll(uint8_t* Out, int MaxCount, int& Count, bool& LineError, int WaitMs) override;
    TWriteResult Write(const uint8_t* Bytes, int Count, int TimeoutMs, int& Written) override;
    bool SetBreak(bool On) override;

private:
    std::unique_ptr<QSerialPort> Port;
};
