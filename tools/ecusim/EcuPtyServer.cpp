#include "EcuPtyServer.h"

#include "EcuPty.h"
#include "EcuPtySpeed.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Below this the tuner is sending its wake-up pattern, not a request.
constexpr int32_t kWakeUpBelow = 1200;

std::chrono::nanoseconds ByteTime(int32_t speed) {
    if (speed <= 0) return std::chrono::nanoseconds(0);
    return std::chrono::nanoseconds(10'000'000'000LL / speed);
}
} // namespace

TEcuPtyServer::TEcuPtyServer(const TEcuSimOptions& Options)
    : Options(Options), EngineModel(Options.Model), Behaviour(Options.Behaviour, EngineModel),
      Random(Options.Seed), Drop(Options.Drop), Corrupt(Options.Corrupt) {}

TEcuPtyServer::~TEcuPtyServer() {
    Stop();
}

bool TEcuPtyServer::Open(std::string* Error) {
    if (Master >= 0) return true;
    if (!OpenRawPty(Master, Slave, Path, Error)) return false;
    Wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (Wake < 0) {
        if (Error) *Error = std::string("eventfd: ") + std::strerror(errno);
        ClosePty();
        return false;
    }
    return true;
}

double TEcuPtyServer::ModelSecondsNow() const {
    if (Options.TickMs > 0) return ModelNow.load();
    const int64_t started = StartedNs.load();
    if (started < 0) return 0;
    const int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(TClock::now().time_since_epoch())
            .count();
    return static_cast<double>(now - started) * 1e-9 * Options.TimeScale;
}

bool TEcuPtyServer::Start() {
    if (Master < 0 || Running.load()) return false;
    StopRequested = false;
    VanishRequested = false;
    Running = true;
    Worker = std::thread([this] { Serve(); });
    return true;
}

void TEcuPtyServer::Stop() {
    StopRequested = true;
    if (Wake >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(Wake, &one, sizeof one);
    }
    if (Worker.joinable()) Worker.join();
    ClosePty();
}

void TEcuPtyServer::Vanish() {
    if (!Worker.joinable()) {
        ClosePty();
        return;
    }
    VanishRequested = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(Wake, &one, sizeof one);
    Worker.join();
}

void TEcuPtyServer::CloseDevice() {
    if (Master >= 0) ::close(Master);
    if (Slave >= 0) ::close(Slave);
    Master = Slave = -1;
}

void TEcuPtyServer::ClosePty() {
    CloseDevice();
    if (Wake >= 0) ::close(Wake);
    Wake = -1;
}

void TEcuPtyServer::SetFaults(double NewDrop, double NewCorrupt) {
    std::lock_guard<std::mutex> guard(Lock);
    Drop = NewDrop;
    Corrupt = NewCorrupt;
}

void TEcuPtyServer::SetDelayMs(int Ms) {
    std::lock_guard<std::mutex> guard(Lock);
    DelayMs = std::max(Ms, 0);
}

void TEcuPtyServer::SetNegative(double Chance) {
    std::lock_guard<std::mutex> guard(Lock);
    Negative = Chance;
}

void TEcuPtyServer::SetSilent(bool NewSilent) {
    std::lock_guard<std::mutex> guard(Lock);
    Silent = NewSilent;
}

bool TEcuPtyServer::AnswerIntended(const std::vector<uint8_t>& Payload) const {
    std::lock_guard<std::mutex> guard(Lock);
    return Intended.count(Payload) > 0;
}

bool TEcuPtyServer::AnswerOnLine(const std::vector<uint8_t>& Payload) const {
    std::lock_guard<std::mutex> guard(Lock);
    for (const std::vector<uint8_t>& frame : OnTheLine)
        if (std::search(frame.begin(), frame.end(), Payload.begin(), Payload.end()) != frame.end())
            return true;
    return false;
}

TEcuSimStats TEcuPtyServer::Stats() const {
    std::lock_guard<std::mutex> guard(Lock);
    return Counters;
}

void TEcuPtyServer::Serve() {
    Started = TClock::now();
    StartedNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Started.time_since_epoch()).count();
    LastRequest = Started;
    LineFree = Started;
    while (!StopRequested.load()) {
        if (VanishRequested.load()) {
            // The device disappears: whatever was under way is lost with it.
            Out.clear();
            CloseDevice();
            break;
        }
        TClock::time_point now = TClock::now();
        FlushDue(now);

        int timeoutMs = 200;
        if (!Out.empty()) {
            const auto wait =
                std::chrono::duration_cast<std::chrono::microseconds>(Out.front().Due - now);
            timeoutMs = wait.count() <= 0 ? 0 : static_cast<int>((wait.count() + 999) / 1000);
        }
        pollfd fds[2] = {{Master, POLLIN, 0}, {Wake, POLLIN, 0}};
        // Sub-millisecond waits for paced bytes: poll's granularity is a millisecond.
        if (timeoutMs == 1 && !Out.empty()) {
            std::this_thread::sleep_until(Out.front().Due);
            timeoutMs = 0;
        }
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            uint64_t value = 0;
            [[maybe_unused]] ssize_t n = ::read(Wake, &value, sizeof value);
        }
        now = TClock::now();
        if (fds[0].revents & POLLIN) {
            uint8_t buffer[512];
            const ssize_t n = ::read(Master, buffer, sizeof buffer);
            if (n > 0) OnBytes(buffer, static_cast<int>(n), now);
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!IdleReset && now - LastRequest > std::chrono::milliseconds(Options.IdleResetMs)) {
            Behaviour.Reset();
            IdleReset = true;
        }
        {
            std::lock_guard<std::mutex> guard(Lock);
            Counters.Requests = Behaviour.Requests;
            Counters.Answers = Behaviour.Answers;
            Counters.DataAnswers = Behaviour.DataAnswers;
            Counters.BadFrames = Parser.BadFrames();
            Counters.ModelSeconds = ModelTime;
            Counters.EcuSpeed = Behaviour.Speed();
        }
    }
    Running = false;
}

void TEcuPtyServer::OnBytes(const uint8_t* Bytes, int Count, TClock::time_point Now) {
    const int32_t lineSpeed = PtyLineSpeed(Master);
    const auto byteTime = Options.WireTime ? ByteTime(lineSpeed) : std::chrono::nanoseconds(0);
    {
        std::lock_guard<std::mutex> guard(Lock);
        Counters.BytesIn += static_cast<uint64_t>(Count);
    }
    for (int k = 0; k < Count; ++k) {
        const uint8_t b = Bytes[k];
        if (lineSpeed > 0 && lineSpeed < kWakeUpBelow) {
            // The wake-up pattern: the ECU starts over at its standard speed.
            Behaviour.Reset();
            Parser.Reset();
            {
                std::lock_guard<std::mutex> guard(Lock);
                ++Counters.WakeUps;
            }
            if (!Options.NoEcho) Send(b, Now);
            continue;
        }
        // The tuner's byte occupies the line; the adapter hears it back as it goes out.
        LineFree = std::max(LineFree, Now) + byteTime;
        if (!Options.NoEcho) Send(b, LineFree);

        std::optional<TEcuRequest> request = Parser.Feed(b);
        if (!request) continue;
        LastRequest = Now;
        IdleReset = false;
        if (Options.CheckSpeed && lineSpeed > 0 &&
            std::abs(lineSpeed - Behaviour.Speed()) * 100 > Behaviour.Speed() * 3) {
            std::lock_guard<std::mutex> guard(Lock);
            ++Counters.WrongSpeed;
            continue;
        }
        if (Options.TickMs > 0) {
            if (request->Service == 0x21) ModelTime += Options.TickMs / 1000.0;
        } else {
            ModelTime = std::chrono::duration<double>(Now - Started).count() * Options.TimeScale;
        }
        ModelNow = ModelTime;
        int delayMs = Options.DelayMs;
        bool silent = false;
        {
            std::lock_guard<std::mutex> guard(Lock);
            delayMs += DelayMs;
            silent = Silent;
            Behaviour.SetNegative(std::max(Negative, Options.Behaviour.Negative));
        }
        TEcuReply reply = Behaviour.Handle(*request, ModelTime);
        if (Options.Mangle) reply.Frame = Options.Mangle(*request, reply.Frame);
        if (silent) reply.Frame.clear();
        if (reply.Frame.empty()) continue;
        TClock::time_point due = std::max(LineFree, Now) + std::chrono::milliseconds(delayMs);
        std::vector<uint8_t> sent;
        for (uint8_t a : reply.Frame) {
            due += byteTime;
            if (const std::optional<uint8_t> out = Send(a, due)) sent.push_back(*out);
        }
        LineFree = due;
        if (Options.RecordAnswers) {
            // The payload runs from the service identifier (after the length byte when the
            // format byte carries none) to the checksum.
            const size_t head = (reply.Frame[0] & 0x3F) == 0 ? 4 : 3;
            std::lock_guard<std::mutex> guard(Lock);
            if (reply.Frame.size() > head + 1)
                Intended.emplace(reply.Frame.begin() + static_cast<std::ptrdiff_t>(head),
                                 reply.Frame.end() - 1);
            OnTheLine.push_back(std::move(sent));
        }
    }
    FlushDue(TClock::now());
}

std::optional<uint8_t> TEcuPtyServer::Send(uint8_t Byte, TClock::time_point Due) {
    double drop = 0;
    double corrupt = 0;
    {
        std::lock_guard<std::mutex> guard(Lock);
        drop = Drop;
        corrupt = Corrupt;
    }
    std::uniform_real_distribution<double> chance(0, 1);
    if (drop > 0 && chance(Random) < drop) return std::nullopt;
    if (corrupt > 0 && chance(Random) < corrupt)
        Byte ^= static_cast<uint8_t>(1u << std::uniform_int_distribution<int>(0, 7)(Random));
    // Bytes leave in order: a byte is never due before the one queued ahead of it.
    if (!Out.empty() && Due < Out.back().Due) Due = Out.back().Due;
    Out.push_back({Due, Byte});
    return Byte;
}

void TEcuPtyServer::FlushDue(TClock::time_point Now) {
    uint8_t chunk[512];
    int n = 0;
    while (!Out.empty() && Out.front().Due <= Now && n < static_cast<int>(sizeof chunk)) {
        chunk[n++] = Out.front().Byte;
        Out.pop_front();
    }
    if (n == 0 || Master < 0) return;
    const ssize_t written = ::write(Master, chunk, static_cast<size_t>(n));
    if (written > 0) {
        std::lock_guard<std::mutex> guard(Lock);
        Counters.BytesOut += static_cast<uint64_t>(written);
    }
    // A full pty buffer (nobody reading) loses the rest, as a line does.
}
