#include "EcuFrames.h"

uint8_t EcuChecksum(const uint8_t* Bytes, size_t Count) {
    unsigned sum = 0;
    for (size_t i = 0; i < Count; ++i)
        sum += Bytes[i];
    return static_cast<uint8_t>(sum);
}

std::optional<TEcuRequest> TEcuFrameParser::Feed(uint8_t Byte) {
    if (Pending.empty() && (Byte & 0xC0) != 0x80)
        return std::nullopt; // not a frame start: line noise
    Pending.push_back(Byte);
    const size_t header = (Pending[0] & 0x3F) == 0 ? 4 : 3;
    if (Pending.size() < header) return std::nullopt;
    const size_t length = header == 4 ? Pending[3] : (Pending[0] & 0x3F);
    if (length == 0) {
        ++Bad;
        Pending.clear();
        return std::nullopt;
    }
    if (Pending.size() < header + length + 1) return std::nullopt;

    std::vector<uint8_t> frame;
    frame.swap(Pending);
    if (EcuChecksum(frame.data(), frame.size() - 1) != frame.back()) {
        ++Bad;
        return std::nullopt;
    }
    TEcuRequest request;
    request.Target = frame[1];
    request.Source = frame[2];
    request.Service = frame[header];
    request.Data.assign(frame.begin() + static_cast<long>(header) + 1, frame.end() - 1);
    return request;
}

std::vector<uint8_t> EcuAnswerFrame(const std::vector<uint8_t>& ServiceAndData, bool Long) {
    std::vector<uint8_t> out;
    const size_t n = ServiceAndData.size();
    if (Long || n > 63) {
        out = {0x80, 0xF1, 0x10, static_cast<uint8_t>(n)};
    } else {
        out = {static_cast<uint8_t>(0x80 | n), 0xF1, 0x10};
    }
    out.insert(out.end(), ServiceAndData.begin(), ServiceAndData.end());
    out.push_back(EcuChecksum(out.data(), out.size()));
    return out;
}
