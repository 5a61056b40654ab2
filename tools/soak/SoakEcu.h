#pragma once

#include "EcuPtyServer.h"

#include <QString>
#include <memory>
#include <random>
#include <string>
#include <vector>

// What the simulated ECU does to the line for a while.
enum class TSoakPhase { Clean, Noisy, Delays, Negative, Silent, Vanished };
const char* PhaseName(TSoakPhase Phase);

// The simulated ECU of a soak: a K-line adapter on a pseudo-terminal reached through a stable
// link, with faults switched in phases, and the device pulled out and put back (a new
// pseudo-terminal behind the same link). Every device ever plugged keeps its record of the
// answers it meant to send and of what went out on the line.
class TSoakEcu {
public:
    TSoakEcu(const QString& Link, uint32_t Seed);
    ~TSoakEcu();

    bool Plug(std::string* Error = nullptr);
    void Pull();
    bool Plugged() const { return Current != nullptr; }
    // Switches to the phase; a device pulled out for Vanished is put back by the next phase.
    bool Enter(TSoakPhase Phase, std::string* Error = nullptr);
    TSoakPhase Phase() const { return Now; }

    // Whether an answer payload (service identifier on, checksum off) was meant by the ECU, or
    // at least went out on the line as a run of bytes (a corruption the checksum missed).
    bool Intended(const std::vector<uint8_t>& Payload) const;
    bool OnLine(const std::vector<uint8_t>& Payload) const;
    // Summed over every device plugged so far.
    TEcuSimStats Totals() const;
    int Plugs() const { return static_cast<int>(Servers.size()); }

private:
    QString Link;
    std::mt19937 Random;
    TSoakPhase Now = TSoakPhase::Clean;
    std::vector<std::unique_ptr<TEcuPtyServer>> Servers;
    TEcuPtyServer* Current = nullptr;
};
