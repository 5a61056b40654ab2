#pragma once

#include "IComPort.h"

#include <QString>
#include <QStringList>
#include <QThread>

#include <map>
#include <memory>

// A serial port in memory: it opens or fails as told, reports speeds and the low-latency mode
// as told, writes everything at once and never receives a byte. What the worker asked of it
// stays in Calls ("open", "speed 160", "break on", "write F0", ...) after the port is gone;
// read it once the worker has ended.
class TFakeComPort : public IComPort {
public:
    struct TScript {
        bool OpenFails = false;
        TPortOpenFailure Failure;
        // The speed the driver reports when it was set to the key.
        std::map<int32_t, int32_t> Reported;
        TLowLatency LowLatency = TLowLatency::NotOffered;
        QString LowLatencyReason;
        QStringList Calls;
    };

    explicit TFakeComPort(std::shared_ptr<TScript> Script) : Script(std::move(Script)) {}

    bool Open(const QString&, TPortOpenFailure* Failure) override {
        Script->Calls << QStringLiteral("open");
        if (Script->OpenFails) {
            if (Failure) *Failure = Script->Failure;
            return false;
        }
        Opened = true;
        return true;
    }
    bool Configure(int32_t Speed) override { return SetSpeed(Speed); }
    void Close() override { Opened = false; }
    bool IsOpen() const override { return Opened; }
    bool SetSpeed(int32_t Speed) override {
        Script->Calls << QStringLiteral("speed %1").arg(Speed);
        Set = Speed;
        return true;
    }
    int32_t Speed() const override { return Set; }
    int32_t DriverSpeed() const override {
        const auto it = Script->Reported.find(Set);
        return it == Script->Reported.end() ? Set : it->second;
    }
    TLowLatency RequestLowLatency(QString* Reason) override {
        if (Reason) *Reason = Script->LowLatencyReason;
        return Script->LowLatency;
    }
    void Purge() override {}
    bool Poll(uint8_t*, int, int& Count, bool& LineError, int WaitMs) override {
        Count = 0;
        LineError = false;
        QThread::msleep(static_cast<unsigned long>(WaitMs));
        return false;
    }
    TWriteResult Write(const uint8_t* Bytes, int Count, int, int& Written) override {
        QStringList hex;
        for (int i = 0; i < Count; ++i)
            hex << QStringLiteral("%1").arg(Bytes[i], 2, 16, QLatin1Char('0')).toUpper();
        Script->Calls << QStringLiteral("write ") + hex.join(u' ');
        Written = Count;
        return TWriteResult::Ok;
    }
    bool SetBreak(bool On) override {
        Script->Calls << (On ? QStringLiteral("break on") : QStringLiteral("break off"));
        return true;
    }

private:
    std::shared_ptr<TScript> Script;
    bool Opened = false;
    int32_t Set = 0;
};
