#pragma once

#include "EcuBehaviour.h"
#include "EcuEngineModel.h"
#include "EcuFrames.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>

struct TEcuSimOptions {
    TEcuModelOptions Model;
    TEcuBehaviourOptions Behaviour;
    // Send each byte no sooner than the line speed the tuner set would carry it.
    bool WireTime = false;
    // The adapter does not echo what the tuner sends.
    bool NoEcho = false;
    // Chance per sent byte (echo and answer) of losing it or flipping one of its bits.
    double Drop = 0;
    double Corrupt = 0;
    // Delay before each answer.
    int DelayMs = 0;
    // Model seconds per real second, or (TickMs > 0) model time advanced per live-data answer.
    double TimeScale = 1;
    int TickMs = 0;
    // Requests sent at a speed the ECU does not listen on are garbage to it.
    bool CheckSpeed = true;
    // With no request for this long the ECU drops the session and returns to standard speed.
    int IdleResetMs = 5000;
    uint32_t Seed = 1;
    // Keep every answer as the ECU meant it and as it went out on the line (soak checks).
    bool RecordAnswers = false;
    // Tests only: rewrites an answer frame before it is sent (malformed answers on the wire).
    std::function<std::vector<uint8_t>(const TEcuRequest&, const std::vector<uint8_t>&)> Mangle;
};

struct TEcuSimStats {
    uint64_t Requests = 0;
    uint64_t Answers = 0;
    uint64_t DataAnswers = 0;
    uint64_t WakeUps = 0;
    uint64_t BadFrames = 0;
    uint64_t WrongSpeed = 0;
    uint64_t BytesIn = 0;
    uint64_t BytesOut = 0;
    double ModelSeconds = 0;
    int32_t EcuSpeed = 0; // the speed the ECU listens on now
};

// A K-line adapter with an ECU behind it on a pseudo-terminal: the tuner opens DevicePath() as
// its serial port. The pty is served on its own thread until Stop(); Vanish() closes it under
// the tuner's feet, as an adapter pulled out of the socket.
class TEcuPtyServer {
public:
    explicit TEcuPtyServer(const TEcuSimOptions& Options = TEcuSimOptions());
    ~TEcuPtyServer();
    TEcuPtyServer(const TEcuPtyServer&) = delete;
    TEcuPtyServer& operator=(const TEcuPtyServer&) = delete;

    // Creates the pseudo-terminal in raw mode. False with the reason when it cannot.
    bool Open(std::string* Error = nullptr);
    const std::string& DevicePath() const { return Path; }
    bool Start();
    void Stop();
    void Vanish();
    bool Serving() const { return Running.load(); }

    // Changes the line faults while serving.
    void SetFaults(double Drop, double Corrupt);
    // Changes, while serving, the delay before each answer, the chance of a negative answer,
    // and whether the ECU answers at all (the adapter's echo goes on).
    void SetDelayMs(int Ms);
    void SetNegative(double Chance);
    void SetSilent(bool Silent);
    // With RecordAnswers: whether an answer payload (service identifier on, checksum off) was
    // one the ECU meant to send, or at least went out on the line as a run of bytes.
    bool AnswerIntended(const std::vector<uint8_t>& Payload) const;
    bool AnswerOnLine(const std::vector<uint8_t>& Payload) const;
    TEcuSimStats Stats() const;
    // The engine's model time now, on any thread: the time of the last live-data answer when
    // the model advances per answer, else the time served so far at the time scale.
    double ModelSecondsNow() const;
    const TEcuEngineModel& Model() const { return EngineModel; }

private:
    using TClock = std::chrono::steady_clock;
    struct TOutByte {
        TClock::time_point Due;
        uint8_t Byte;
    };

    TEcuSimOptions Options;
    TEcuEngineModel EngineModel;
    TEcuBehaviour Behaviour;
    TEcuFrameParser Parser;
    std::mt19937 Random;
    std::string Path;
    int Master = -1;
    int Slave = -1; // kept open so that the master never sees a hang-up between the tuner's opens
    int Wake = -1;  // eventfd: stop and vanish requests
    std::thread Worker;
    std::atomic<bool> Running{false};
    std::atomic<bool> StopRequested{false};
    std::atomic<bool> VanishRequested{false};

    mutable std::mutex Lock; // guards the faults, the statistics and the records
    double Drop = 0;
    double Corrupt = 0;
    int DelayMs = 0;
    double Negative = 0;
    bool Silent = false;
    TEcuSimStats Counters;
    std::set<std::vector<uint8_t>> Intended;     // answer payloads as meant
    std::vector<std::vector<uint8_t>> OnTheLine; // answer frames as sent, lost bytes left out

    std::deque<TOutByte> Out;
    TClock::time_point LineFree{};
    TClock::time_point Started{};
    TClock::time_point LastRequest{};
    bool IdleReset = true;
    double ModelTime = 0;
    std::atomic<double> ModelNow{0};
    std::atomic<int64_t> StartedNs{-1};

    void Serve();
    void OnBytes(const uint8_t* Bytes, int Count, TClock::time_point Now);
    // Queues the byte unless the line loses it; the byte as it goes out (a bit may flip).
    std::optional<uint8_t> Send(uint8_t Byte, TClock::time_point Due);
    void FlushDue(TClock::time_point Now);
    void CloseDevice();
    void ClosePty();
};
