#include "UDiagnosticFrame.h"

#include "UFuncHex.h"

#include <algorithm>

uint8_t SumBytes(const uint8_t* Bytes, int Count) {
    uint32_t sum = 0;
    for (int i = 0; i < Count; ++i)
        sum += Bytes[i];
    return static_cast<uint8_t>(sum & 0xFF);
}

TDiagnosticFrame BuildRequest(uint8_t Service, const QString& DataHex, uint8_t Source,
                              uint8_t Target) {
    const THexToArray data = HexToArray(DataHex);
    // A serialized request must fit 256 bytes: five header bytes, the length byte, the checksum.
    const int n = std::min<int>(static_cast<int>(data.size()), 250);
    TDiagnosticFrame frame;
    frame.Valid = 1;
    frame.Format = 0x80;
    frame.Target = Target;
    frame.Source = Source;
    frame.Service = Service;
    std::copy_n(data.begin(), n, frame.Data.begin());
    frame.Length = static_cast<uint8_t>(n);
    if (n >= 63) {
        frame.LongLength = 1;
    } else {
        frame.LongLength = 0;
        frame.Format = static_cast<uint8_t>(0x80 | (n + 1));
    }
    const TFrameBytes bytes = FrameToBytes(frame);
    frame.Checksum = bytes.Bytes[static_cast<size_t>(bytes.Count - 1)];
    return frame;
}

TFrameBytes FrameToBytes(const TDiagnosticFrame& Frame) {
    TFrameBytes out;
    auto put = [&out](uint8_t b) { out.Bytes[static_cast<size_t>(out.Count++)] = b; };
    put(Frame.Format);
    put(Frame.Target);
    put(Frame.Source);
    if (Frame.LongLength == 1) put(static_cast<uint8_t>(Frame.Length + 1));
    put(Frame.Service);
    // Header, optional length byte, service and checksum leave room for 250 data bytes.
    const int n = std::min<int>(Frame.Length, 256 - out.Count - 1);
    for (int i = 0; i < n; ++i)
        put(Frame.Data[static_cast<size_t>(i)]);
    put(SumBytes(out.Bytes.data(), out.Count));
    return out;
}

void AppendBytes(TDiagnosticData& Buffer, uint32_t& Length, const uint8_t* Bytes, uint32_t Count) {
    for (uint32_t i = 0; i < Count; ++i) {
        const uint64_t at = static_cast<uint64_t>(Length) + i;
        if (at > 254) break;
        Buffer[at] = Bytes[i];
    }
    Length = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(Length) + Count, 255));
}

TDiagnosticData TakeBytes(TDiagnosticData& Buffer, uint32_t& Length, uint32_t& Count) {
    Length = std::min<uint32_t>(Length, static_cast<uint32_t>(Buffer.size()));
    if (Length < Count) Count = Length;
    TDiagnosticData taken{};
    std::copy_n(Buffer.begin(), Count, taken.begin());
    std::copy(Buffer.begin() + Count, Buffer.begin() + Length, Buffer.begin());
    std::fill(Buffer.begin() + (Length - Count), Buffer.begin() + Length, uint8_t{0});
    Length -= Count;
    return taken;
}

uint8_t SpeedCode(int32_t Speed) {
    switch (Speed) {
    case 10400:
        return 0x0A;
    case 38400:
        return 0x26;
    case 57600:
        return 0x39;
    default:
        return 0;
    }
}
