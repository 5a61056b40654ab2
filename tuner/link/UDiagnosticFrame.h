#pragma once

#include <QString>
#include <array>
#include <cstdint>

// The live-data block and the receive accumulator: 256 bytes.
using TDiagnosticData = std::array<uint8_t, 256>;

// Addresses of the tester and of the engine ECU on the K-line.
constexpr uint8_t kTesterAddress = 0xF1;
constexpr uint8_t kEcuAddress = 0x10;

// One request or answer in memory. In a request Length counts the data bytes after the
// service identifier and Data holds only those; in an answer Length is the announced length
// (service identifier included) and Data holds those bytes from the service identifier on.
struct TDiagnosticFrame {
    uint8_t Valid = 0;
    uint8_t LongLength = 0;
    uint8_t Format = 0;
    uint8_t Target = 0;
    uint8_t Source = 0;
    uint8_t Length = 0;
    uint8_t Service = 0;
    TDiagnosticData Data{};
    uint8_t Checksum = 0;
};

// Serialized frame bytes: a frame never exceeds 256 bytes on the wire.
struct TFrameBytes {
    std::array<uint8_t, 256> Bytes{};
    int Count = 0;
};

// Sum of the bytes modulo 256.
uint8_t SumBytes(const uint8_t* Bytes, int Count);

// A request frame; the data bytes come from hex text ("81 0A"), at most 250 of them.
TDiagnosticFrame BuildRequest(uint8_t Service, const QString& DataHex, uint8_t Source,
                              uint8_t Target);

// The wire layout: format, target, source, [length + 1], service, data, checksum.
TFrameBytes FrameToBytes(const TDiagnosticFrame& Frame);

// Appends to the accumulator, never beyond 255 bytes; the excess is lost.
void AppendBytes(TDiagnosticData& Buffer, uint32_t& Length, const uint8_t* Bytes, uint32_t Count);
// Takes up to Count bytes from the front (Count lowered to what is held); the rest moves up
// and the freed tail becomes zero.
TDiagnosticData TakeBytes(TDiagnosticData& Buffer, uint32_t& Length, uint32_t& Count);

// The session speed code: the speed in kilobaud for 10400, 38400 and 57600; 0 for others.
uint8_t SpeedCode(int32_t Speed);
