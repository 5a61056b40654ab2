#include "UWidebandEncode.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMaxValue = 0x1FFF; // thirteen bits

int Value13(double v) {
    return std::clamp(static_cast<int>(std::lround(v)), 0, kMaxValue);
}

void PutWord(std::vector<uint8_t>& out, uint16_t w) {
    out.push_back(static_cast<uint8_t>(w >> 8));
    out.push_back(static_cast<uint8_t>(w & 0xFF));
}
} // namespace

std::vector<uint16_t> InnovateLambdaWords(int Function, int Value, int AfrTenths) {
    const int af = std::clamp(AfrTenths, 0, 255);
    const int v = std::clamp(Value, 0, kMaxValue);
    const auto first =
        static_cast<uint16_t>(0x4200 | (Function & 7) << 10 | (af & 0x80) << 1 | (af & 0x7F));
    const auto second = static_cast<uint16_t>((v << 1 & 0x3F00) | (v & 0x7F));
    return {first, second};
}

std::vector<uint8_t> EncodeInnovateWords(const std::vector<uint16_t>& Words, bool Data) {
    const int n = std::min(static_cast<int>(Words.size()), 255);
    const auto header =
        static_cast<uint16_t>(0xA280 | (Data ? 0x1000 : 0) | (n & 0x80) << 1 | (n & 0x7F));
    std::vector<uint8_t> out;
    PutWord(out, header);
    for (int i = 0; i < n; ++i)
        PutWord(out, Words[static_cast<size_t>(i)]);
    return out;
}

std::vector<uint8_t> EncodeInnovatePacket(const TWidebandReading& Reading, int AfrTenths,
                                          int AuxChannels) {
    int function = 0;
    int value = 0;
    switch (Reading.State) {
    case TWidebandState::Valid:
        value = Value13((Reading.Lambda - 0.5) * 1000);
        break;
    case TWidebandState::O2Percent:
        function = 1;
        value = Value13(Reading.O2Percent * 10);
        break;
    case TWidebandState::FreeAirCal:
        function = 2;
        break;
    case TWidebandState::NeedsCalibration:
        function = 3;
        break;
    case TWidebandState::Warming:
        function = 4;
        value = Value13(Reading.WarmupPercent * 10);
        break;
    case TWidebandState::HeaterCal:
        function = 5;
        value = Value13(Reading.Countdown);
        break;
    case TWidebandState::Error:
    case TWidebandState::NoData:
        function = 6;
        value = Value13(Reading.ErrorCode);
        break;
    }
    std::vector<uint16_t> words = InnovateLambdaWords(function, value, AfrTenths);
    for (int i = 0; i < AuxChannels; ++i)
        words.push_back(static_cast<uint16_t>(0x0155 + i));
    return EncodeInnovateWords(words);
}

QByteArray EncodeWidebandTextLine(const TWidebandReading& Reading, bool AsLambda) {
    QByteArray line;
    switch (Reading.State) {
    case TWidebandState::Valid:
        line = AsLambda ? "L=" + QByteArray::number(Reading.Lambda, 'f', 3)
                        : "AFR " + QByteArray::number(Reading.Afr, 'f', 2);
        break;
    case TWidebandState::Warming:
    case TWidebandState::HeaterCal:
        line = "WARMUP " + QByteArray::number(std::lround(Reading.WarmupPercent)) + '%';
        break;
    default:
        line = "ERR " + QByteArray::number(Reading.ErrorCode);
        break;
    }
    return line + "\r\n";
}
