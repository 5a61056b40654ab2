/*
 * Keeps a simulated ECU behind one fixed link and changes its behaviour phase by phase. Enter
 * drives it: the vanished phase pulls the device, another phase plugs a new one in if none is
 * there and then sets its faults. A pulled server stays in Servers, so the payload checks and the
 * totals reach back over the devices of the whole run. Current points at the one plugged in, or is
 * null.
 */
#include "SoakEcu.h"

#include <QFile>

const char* PhaseName(TSoakPhase Phase) {
    switch (Phase) {
    case TSoakPhase::Clean:
        return "clean";
    case TSoakPhase::Noisy:
        return "noisy";
    case TSoakPhase::Delays:
        return "delays";
    case TSoakPhase::Negative:
        return "negative";
    case TSoakPhase::Silent:
        return "silent";
    case TSoakPhase::Vanished:
        return "vanished";
    }
    // Reached only by a value outside the enumerators. With no default in the switch, a compiler
    // can warn when a new phase has no case.
    return "?";
}

TSoakEcu::TSoakEcu(const QString& Link, uint32_t Seed) : Link(Link), Random(Seed) {}

TSoakEcu::~TSoakEcu() {
    for (auto& server : Servers)
        server->Stop();
    QFile::remove(Link);
}

bool TSoakEcu::Plug(std::string* Error) {
    if (Current) return true;
    TEcuSimOptions o;
    o.Model.Warm = true;
    o.WireTime = true;
    o.RecordAnswers = true;
    // Each device draws fresh seeds, so it does not repeat the faults of the one before. The
    // delays in Enter come from the same generator, so an added or moved draw changes the rest of
    // a run with a given seed.
    o.Seed = Random();
    o.Behaviour.Seed = Random();
    auto server = std::make_unique<TEcuPtyServer>(o);
    if (!server->Open(Error) || !server->Start()) return false;
    // The link is replaced in one step: the tuner never sees it missing while a device is in.
    const QString temporary = Link + QStringLiteral(".new");
    // QFile::link does not overwrite, so a temporary link left by an earlier attempt would make it
    // fail.
    QFile::remove(temporary);
    if (!QFile::link(QString::fromStdString(server->DevicePath()), temporary) ||
        !QFile::rename(temporary, Link)) {
        QFile::remove(Link);
        if (!QFile::link(QString::fromStdString(server->DevicePath()), Link)) {
            if (Error) *Error = "cannot link " + Link.toStdString();
            return false;
        }
    }
    // Set only once the link stands; on an earlier return the local pointer destroys the server.
    // Moving the unique_ptr does not move the server, so Current stays good as Servers grows.
    Current = server.get();
    Servers.push_back(std::move(server));
    return true;
}

void TSoakEcu::Pull() {
    if (!Current) return;
    Current->Vanish();
    Current = nullptr;
}

bool TSoakEcu::Enter(TSoakPhase Phase, std::string* Error) {
    Now = Phase;
    if (Phase == TSoakPhase::Vanished) {
        Pull();
        return true;
    }
    if (!Current && !Plug(Error)) return false;
    // The adapter still echoes while the ECU behind it says nothing.
    Current->SetSilent(Phase == TSoakPhase::Silent);
    // The same device carries over between phases, so each case that is reached sets all three
    // settings. One left out would keep its last value, such as the 0.2 of the negative phase.
    switch (Phase) {
    case TSoakPhase::Clean:
        Current->SetFaults(0, 0);
        Current->SetDelayMs(0);
        Current->SetNegative(0);
        break;
    case TSoakPhase::Noisy:
        Current->SetFaults(0.05, 0.01);
        Current->SetDelayMs(0);
        Current->SetNegative(0);
        break;
    case TSoakPhase::Delays:
        Current->SetFaults(0, 0);
        // Drawn once on entry, both ends included, and kept for the whole phase.
        Current->SetDelayMs(std::uniform_int_distribution<int>(20, 280)(Random));
        Current->SetNegative(0);
        break;
    case TSoakPhase::Negative:
        Current->SetFaults(0, 0);
        Current->SetDelayMs(0);
        Current->SetNegative(0.2);
        break;
    case TSoakPhase::Silent:
        Current->SetFaults(0, 0);
        Current->SetDelayMs(0);
        Current->SetNegative(0);
        break;
    case TSoakPhase::Vanished:
        break;
    }
    return true;
}

// Asks the pulled devices too, since a payload read before a pull may be checked after the next
// plug.
bool TSoakEcu::Intended(const std::vector<uint8_t>& Payload) const {
    for (const auto& server : Servers)
        if (server->AnswerIntended(Payload)) return true;
    return false;
}

bool TSoakEcu::OnLine(const std::vector<uint8_t>& Payload) const {
    for (const auto& server : Servers)
        if (server->AnswerOnLine(Payload)) return true;
    return false;
}

// Adds up pulled devices as well, so a new plug does not start the counts again from zero.
TEcuSimStats TSoakEcu::Totals() const {
    TEcuSimStats total;
    for (const auto& server : Servers) {
        const TEcuSimStats s = server->Stats();
        total.Requests += s.Requests;
        total.Answers += s.Answers;
        total.DataAnswers += s.DataAnswers;
        total.WakeUps += s.WakeUps;
        total.BadFrames += s.BadFrames;
        total.WrongSpeed += s.WrongSpeed;
        total.BytesIn += s.BytesIn;
        total.BytesOut += s.BytesOut;
    }
    return total;
}
