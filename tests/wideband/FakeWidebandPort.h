#pragma once

#include "IComPort.h"

#include <QThread>

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// A wideband controller's port in memory, steered from the test while the link runs: bytes to
// deliver, a port that will not open (and why), a device that vanishes.
class TFakeWidebandPort : public IComPort {
public:
    struct TScript {
        std::mutex Lock;
        std::deque<std::vector<uint8_t>> Chunks;
        bool OpenFails = false;
        TPortOpenFailure Failure;
        bool Vanish = false; // the next poll fails as a pulled device does
        int Opens = 0;
        std::vector<int32_t> Speeds;

        void Send(std::vector<uint8_t> Bytes) {
            std::lock_guard<std::mutex> g(Lock);
            Chunks.push_back(std::move(Bytes));
        }
        void Fail(bool Fails, TPortOpenFailure::TKind Kind = TPortOpenFailure::TKind::Other) {
            std::lock_guard<std::mutex> g(Lock);
            OpenFails = Fails;
            Failure = TPortOpenFailure();
            Failure.Kind = Kind;
        }
        void Pull(TPortOpenFailure::TKind Kind) {
            Fail(true, Kind);
            std::lock_guard<std::mutex> g(Lock);
            Vanish = true;
            Chunks.clear();
        }
    };

    explicit TFakeWidebandPort(std::shared_ptr<TScript> Script) : Script(std::move(Script)) {}

    bool Open(const QString&, TPortOpenFailure* Failure) override {
        std::lock_guard<std::mutex> g(Script->Lock);
        ++Script->Opens;
        if (Script->OpenFails) {
            if (Failure) *Failure = Script->Failure;
            return false;
        }
        Opened = true;
        return true;
    }
    bool Configure(int32_t Speed) override {
        std::lock_guard<std::mutex> g(Script->Lock);
        Script->Speeds.push_back(Speed);
        return true;
    }
    void Close() override { Opened = false; }
    bool IsOpen() const override { return Opened; }
    bool SetSpeed(int32_t) override { return true; }
    int32_t Speed() const override { return 0; }
    int32_t DriverSpeed() const override { return 0; }
    TLowLatency RequestLowLatency(QString*) override { return TLowLatency::NotOffered; }
    void Purge() override {}
    bool Poll(uint8_t* Out, int MaxCount, int& Count, bool& LineError, int WaitMs) override {
        Count = 0;
        LineError = false;
        {
            std::lock_guard<std::mutex> g(Script->Lock);
            if (Script->Vanish) {
                Script->Vanish = false;
                LineError = true;
                return false;
            }
            if (!Script->Chunks.empty()) {
                std::vector<uint8_t>& c = Script->Chunks.front();
                const int n = std::min(MaxCount, static_cast<int>(c.size()));
                std::copy_n(c.begin(), n, Out);
                c.erase(c.begin(), c.begin() + n);
                if (c.empty()) Script->Chunks.pop_front();
                Count = n;
                return n > 0;
            }
        }
        QThread::msleep(static_cast<unsigned long>(std::min(WaitMs, 5)));
        return false;
    }
    TWriteResult Write(const uint8_t*, int Count, int, int& Written) override {
        Written = Count;
        return TWriteResult::Ok;
    }
    bool SetBreak(bool) override { return true; }

private:
    std::shared_ptr<TScript> Script;
    bool Opened = false;
};
