// The answer reader of the link, fed as the worker feeds it: bytes arrive in small pieces into
// the receive accumulator and each read takes its count from the front. The first byte picks the
// request (the link's own five, or a long one of up to 250 data bytes) and the piece size; the
// rest is what the line delivers, echo included, read as one exchange after another.
#include "FuzzSupport.h"
#include "UDiagnosticExchange.h"
#include "UDiagnosticFrame.h"

#include <algorithm>

namespace {
class TLineSource : public IByteSource {
public:
    TLineSource(const uint8_t* data, size_t size, int piece)
        : Data(data), Size(size), Piece(piece) {}

    bool ReadBytes(int Count, uint8_t* Out, QString& LastError) override {
        FUZZ_CHECK(Count >= 0 && Count <= kMaxReadBytes);
        while (BufferLength < static_cast<uint32_t>(Count)) {
            if (At >= Size) {
                LastError = QStringLiteral("Таймаут чтения");
                return false;
            }
            const size_t n = std::min(Size - At, static_cast<size_t>(Piece));
            AppendBytes(Buffer, BufferLength, Data + At, static_cast<uint32_t>(n));
            At += n;
        }
        uint32_t taken = static_cast<uint32_t>(Count);
        const TDiagnosticData bytes = TakeBytes(Buffer, BufferLength, taken);
        FUZZ_CHECK(taken == static_cast<uint32_t>(Count));
        std::copy_n(bytes.begin(), taken, Out);
        return true;
    }
    // The start of every exchange empties the accumulator.
    void Purge() { BufferLength = 0; }
    bool Empty() const { return At >= Size; }

private:
    const uint8_t* Data;
    size_t Size;
    int Piece;
    size_t At = 0;
    TDiagnosticData Buffer{};
    uint32_t BufferLength = 0;
};

TDiagnosticFrame PickRequest(uint8_t pick) {
    switch (pick % 8) {
    case 0:
        return BuildRequest(0x81, QString(), kTesterAddress, kEcuAddress);
    case 1:
        return BuildRequest(0x10, QStringLiteral("81 0A"), kTesterAddress, kEcuAddress);
    case 2:
        return BuildRequest(0x21, QStringLiteral("01"), kTesterAddress, kEcuAddress);
    case 3:
        return BuildRequest(0x20, QString(), kTesterAddress, kEcuAddress);
    case 4:
        return BuildRequest(0x82, QString(), kTesterAddress, kEcuAddress);
    default:
        // 0 to 255 data bytes asked for; BuildRequest keeps at most 250.
        return BuildRequest(0x3B, QStringLiteral("A5").repeated(pick), kTesterAddress, kEcuAddress);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const TDiagnosticFrame request = PickRequest(data[0]);
    const TFrameBytes wire = FrameToBytes(request);
    FUZZ_CHECK(wire.Count <= kMaxFrameBytes);
    TLineSource line(data + 2, size - 2, 1 + data[1] % 16);
    while (!line.Empty()) {
        line.Purge();
        TDiagnosticFrame answer;
        TFrameBytes bytes;
        QString error;
        if (!ReadAnswer(line, request, wire.Count, answer, bytes, error)) {
            FUZZ_CHECK(!error.isEmpty());
            FUZZ_CHECK(answer.Valid == 0);
            continue;
        }
        // An accepted answer is whole and consistent with what was read.
        FUZZ_CHECK(answer.Valid == 1);
        FUZZ_CHECK(answer.Length >= 1 && answer.Length <= 128);
        FUZZ_CHECK(answer.Data[0] == answer.Service);
        FUZZ_CHECK(answer.Service == (request.Service | 0x40));
        FUZZ_CHECK(bytes.Count == 3 + answer.LongLength + answer.Length + 1);
        FUZZ_CHECK(SumBytes(bytes.Bytes.data(), bytes.Count - 1) == answer.Checksum);
        for (size_t i = answer.Length; i < answer.Data.size(); ++i)
            FUZZ_CHECK(answer.Data[i] == 0);
    }
    return 0;
}
