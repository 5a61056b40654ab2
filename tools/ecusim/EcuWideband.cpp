#include "EcuWideband.h"

#include "UWidebandEncode.h"

#include <algorithm>
#include <cmath>

namespace {
// An LC-1 sends a packet every 81.92 ms; simple text controllers ten lines a second.
constexpr double kInnovatePeriodMs = 81.92;
constexpr double kTextPeriodMs = 100;
// The Innovate error code the controller sends now and then (a heater that could not keep the
// sensor's temperature for a moment).
constexpr int kErrorCode = 8;
// How long the gas is remembered beyond the delay.
constexpr int64_t kGasKeptMs = 1000;
} // namespace

TEcuWideband::TEcuWideband(const TEcuWidebandOptions& Options)
    : Options(Options), Random(EcuRandom::Key(Options.Seed, 0x400, 0)) {}

double TEcuWideband::PeriodMs() const {
    return Options.Protocol == TWidebandProtocol::Innovate ? kInnovatePeriodMs : kTextPeriodMs;
}

double TEcuWideband::GasAt(int64_t Ms) const {
    if (Gas.empty()) return 1;
    if (Ms <= Gas.front().first) return Gas.front().second;
    if (Ms >= Gas.back().first) return Gas.back().second;
    const auto after = std::lower_bound(
        Gas.begin(), Gas.end(), Ms,
        [](const std::pair<int64_t, double>& g, int64_t t) { return g.first < t; });
    const auto before = after - 1;
    const double f = static_cast<double>(Ms - before->first) /
                     static_cast<double>(std::max<int64_t>(after->first - before->first, 1));
    return before->second + (after->second - before->second) * f;
}

std::vector<uint8_t> TEcuWideband::Step(int64_t NowMs, double Lambda) {
    if (Gas.empty() || NowMs > Gas.back().first) Gas.emplace_back(NowMs, Lambda);
    while (!Gas.empty() && Gas.front().first < NowMs - Options.DelayMs - kGasKeptMs)
        Gas.pop_front();
    std::vector<uint8_t> out;
    while (NextMs <= static_cast<double>(NowMs)) {
        const auto at = static_cast<int64_t>(std::llround(NextMs));
        NextMs += PeriodMs();
        const bool fault = Random.Unit() < Options.FaultChance;
        TWidebandReading r = ReadingAt(at);
        if (fault && r.IsValid()) {
            r = TWidebandReading();
            r.TimeMs = at;
            r.State = TWidebandState::Error;
            r.ErrorCode = kErrorCode;
        }
        Encode(r, fault, out);
        if (Keeping) Log.push_back(r);
    }
    return out;
}

TWidebandReading TEcuWideband::ReadingAt(int64_t Ms) {
    TWidebandReading r;
    r.TimeMs = Ms;
    const double warm = Options.WarmupSeconds * 1000;
    if (Ms < warm) {
        r.State = TWidebandState::Warming;
        r.WarmupPercent = std::floor(100.0 * static_cast<double>(Ms) / warm);
        return r;
    }
    r.State = TWidebandState::Valid;
    // The sensor reads to a thousandth; its noise grows with the distance from lambda 1.
    const double gas = GasAt(Ms - Options.DelayMs);
    r.Lambda = std::clamp(gas + Options.NoiseSd * gas * Random.Normal(), 0.5, 8.0);
    r.Lambda = std::round(r.Lambda * 1000) / 1000;
    r.Afr = r.Lambda * Options.Stoichiometric;
    return r;
}

void TEcuWideband::Encode(const TWidebandReading& Reading, bool Garbage,
                          std::vector<uint8_t>& Out) {
    std::vector<uint8_t> bytes;
    if (Options.Protocol == TWidebandProtocol::Innovate) {
        bytes = EncodeInnovatePacket(Reading,
                                     static_cast<int>(std::lround(Options.Stoichiometric * 10)));
    } else if (Garbage) {
        // A line the controller's noise garbled: bytes of any value, ended as a line.
        for (int i = 0; i < 12; ++i)
            bytes.push_back(static_cast<uint8_t>(1 + Random.Unit() * 254));
        bytes.push_back('\r');
        bytes.push_back('\n');
    } else {
        const QByteArray line = EncodeWidebandTextLine(Reading);
        bytes.assign(line.begin(), line.end());
    }
    Out.insert(Out.end(), bytes.begin(), bytes.end());
}
