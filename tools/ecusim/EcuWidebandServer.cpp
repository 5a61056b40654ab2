/*
 * Runs a TEcuWideband against the steady clock on a thread of its own and writes what it sends
 * into the master side of a pseudo-terminal. Open has to come before Start, and Stop ends the
 * thread before it closes the descriptors. LambdaNow is called on that thread, so whatever it
 * refers to must live until Stop returns.
 */
#include "EcuWidebandServer.h"

#include "EcuPty.h"
#include "EcuPtyServer.h"

#include <chrono>
#include <memory>
#include <unistd.h>

namespace {
constexpr auto kTick = std::chrono::milliseconds(10);
} // namespace

TEcuWidebandServer::TEcuWidebandServer(const TEcuWidebandOptions& Options,
                                       std::function<double()> LambdaNow)
    : Controller(Options), LambdaNow(std::move(LambdaNow)) {}

TEcuWidebandServer::~TEcuWidebandServer() {
    Stop();
}

bool TEcuWidebandServer::Open(std::string* Error) {
    if (Master >= 0) return true;
    return OpenRawPty(Master, Slave, Path, Error);
}

bool TEcuWidebandServer::Start() {
    // Assigning to a std::thread that is still joinable would terminate the program, so a second
    // Start is refused.
    if (Master < 0 || Worker.joinable()) return false;
    StopRequested = false;
    Worker = std::thread([this] { Serve(); });
    return true;
}

void TEcuWidebandServer::Stop() {
    StopRequested = true;
    // Serve uses Master until it returns, so the join comes before Close. A repeated Stop, as from
    // the destructor, finds no thread and no descriptors.
    if (Worker.joinable()) Worker.join();
    Close();
}

void TEcuWidebandServer::Vanish() {
    Stop();
}

void TEcuWidebandServer::Close() {
    if (Master >= 0) ::close(Master);
    if (Slave >= 0) ::close(Slave);
    Master = Slave = -1;
}

void TEcuWidebandServer::Serve() {
    using TClock = std::chrono::steady_clock;
    const TClock::time_point started = TClock::now();
    TClock::time_point next = started;
    while (!StopRequested.load()) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - started).count();
        const std::vector<uint8_t> bytes = Controller.Step(ms, LambdaNow ? LambdaNow() : 1.0);
        // Nobody reading fills the pty's buffer: the rest is lost, as on a line.
        if (!bytes.empty() && ::write(Master, bytes.data(), bytes.size()) > 0) Sent += bytes.size();
        // A tuner that reads nothing leaves the input of the pty full; drop what it wrote.
        uint8_t scratch[256];
        while (::read(Master, scratch, sizeof scratch) > 0) {
        }
        // Advancing a fixed schedule, not sleeping 10 ms after the work, keeps the time spent
        // working from adding up.
        next += kTick;
        std::this_thread::sleep_until(next);
    }
}

std::function<double()> EcuSensorLambda(const TEcuPtyServer& Ecu) {
    // Shared because std::function needs a copyable callable; its copies then use one engine. Ecu
    // is held by reference and must outlive them.
    auto engine = std::make_shared<TEcuEngineModel>(Ecu.Model().ModelOptions());
    return [engine, &Ecu] { return engine->StateAt(Ecu.ModelSecondsNow()).SensorLambda; };
}
