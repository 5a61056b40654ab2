#pragma once

#include "EcuWideband.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class TEcuPtyServer;

// A wideband controller on a pseudo-terminal of its own, beside the simulated ECU's: the tuner
// opens DevicePath() as its second serial port. It sends on its own thread until Stop(), the
// lambda taken from LambdaNow (the gas at the sensor at this moment) every 10 ms.
class TEcuWidebandServer {
public:
    TEcuWidebandServer(const TEcuWidebandOptions& Options, std::function<double()> LambdaNow);
    ~TEcuWidebandServer();
    TEcuWidebandServer(const TEcuWidebandServer&) = delete;
    TEcuWidebandServer& operator=(const TEcuWidebandServer&) = delete;

    bool Open(std::string* Error = nullptr);
    const std::string& DevicePath() const { return Path; }
    bool Start();
    void Stop();
    // Closes the device under the tuner's feet, as a controller unplugged.
    void Vanish();
    uint64_t BytesSent() const { return Sent.load(); }

private:
    TEcuWideband Controller;
    std::function<double()> LambdaNow;
    std::string Path;
    int Master = -1;
    int Slave = -1;
    std::thread Worker;
    std::atomic<bool> StopRequested{false};
    std::atomic<uint64_t> Sent{0};

    void Serve();
    void Close();
};

// The gas at the simulated ECU's oxygen sensor as its engine runs: a copy of its engine (equal
// options give an equal drive) asked at the ECU's model time, so the controller never moves the
// ECU's own model.
std::function<double()> EcuSensorLambda(const TEcuPtyServer& Ecu);
