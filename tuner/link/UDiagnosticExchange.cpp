#include "UDiagnosticExchange.h"

#include "UFuncHex.h"

#include <algorithm>
#include <array>

QString WrapReason(const QString& Fixed, const QString& Reason) {
    if (Reason.isEmpty()) return Fixed;
    return Fixed + QStringLiteral(" (") + Reason + u')';
}

namespace {
void Append(TFrameBytes& list, const uint8_t* bytes, int count) {
    for (int i = 0; i < count && list.Count < static_cast<int>(list.Bytes.size()); ++i)
        list.Bytes[static_cast<size_t>(list.Count++)] = bytes[i];
}
} // namespace

namespace {
// The echo of the request dropped, then the answer's first three bytes.
bool ReadHead(IByteSource& Source, int RequestSize, TFrameBytes& AnswerBytes, QString& LastError) {
    // The adapter echoes the request; the first three answer bytes follow it. One read takes
    // both where they fit the receive accumulator; the echo of a longer request (up to the 256
    // bytes a frame may have) is dropped in pieces first.
    const QString headError = QStringLiteral("Не удалось прочитать первые 3 байта заголовка");
    int echo = std::clamp(RequestSize, 0, kMaxFrameBytes);
    std::array<uint8_t, kMaxReadBytes> head{};
    while (echo + 3 > kMaxReadBytes) {
        const int piece = std::min(echo, kMaxReadBytes);
        if (!Source.ReadBytes(piece, head.data(), LastError)) {
            LastError = WrapReason(headError, LastError);
            return false;
        }
        echo -= piece;
    }
    if (!Source.ReadBytes(echo + 3, head.data(), LastError)) {
        LastError = WrapReason(headError, LastError);
        return false;
    }
    Append(AnswerBytes, head.data() + echo, 3);
    return true;
}

// The length from the format byte, or from the byte after the header when that says 0.
bool ReadLength(IByteSource& Source, TDiagnosticFrame& Answer, TFrameBytes& AnswerBytes,
                QString& LastError) {
    int length = Answer.Format & 0x3F;
    if (length != 0) {
        Answer.LongLength = 0;
    } else {
        Answer.LongLength = 1;
        uint8_t lengthByte = 0;
        if (!Source.ReadBytes(1, &lengthByte, LastError)) return false;
        Append(AnswerBytes, &lengthByte, 1);
        length = lengthByte;
    }
    if (length == 0 || length > 128) {
        LastError = QStringLiteral("Не верная длинна сообщения (%1)").arg(length);
        return false;
    }
    Answer.Length = static_cast<uint8_t>(length);
    return true;
}

// The data and the checksum, which must add up.
bool ReadBody(IByteSource& Source, TDiagnosticFrame& Answer, TFrameBytes& AnswerBytes,
              QString& LastError) {
    const int length = Answer.Length;
    TDiagnosticData body{};
    if (!Source.ReadBytes(length, body.data(), LastError)) {
        LastError =
            WrapReason(QStringLiteral("Не удалось прочитать остальное сообщение"), LastError);
        return false;
    }
    Append(AnswerBytes, body.data(), length);
    Answer.Service = body[0];
    std::copy_n(body.begin(), length, Answer.Data.begin());

    uint8_t checksum = 0;
    if (!Source.ReadBytes(1, &checksum, LastError)) {
        LastError = WrapReason(QStringLiteral("Не удалось прочитать контрольную сумму"), LastError);
        return false;
    }
    Append(AnswerBytes, &checksum, 1);
    Answer.Checksum = checksum;

    const uint8_t computed = SumBytes(AnswerBytes.Bytes.data(), AnswerBytes.Count - 1);
    if (checksum != computed) {
        LastError =
            QStringLiteral("Не верная контрольная сумма (%1/%2)").arg(checksum).arg(computed);
        return false;
    }
    return true;
}
} // namespace

bool ReadAnswer(IByteSource& Source, const TDiagnosticFrame& Request, int RequestSize,
                TDiagnosticFrame& Answer, TFrameBytes& AnswerBytes, QString& LastError) {
    Answer = TDiagnosticFrame{};
    AnswerBytes = TFrameBytes{};
    if (!ReadHead(Source, RequestSize, AnswerBytes, LastError)) return false;

    const uint8_t format = AnswerBytes.Bytes[0];
    if ((format & 0xC0) != 0x80) {
        LastError = QStringLiteral("Первый байт не верен");
        return false;
    }
    Answer.Format = format;
    Answer.Target = AnswerBytes.Bytes[1];
    Answer.Source = AnswerBytes.Bytes[2];
    if (!ReadLength(Source, Answer, AnswerBytes, LastError) ||
        !ReadBody(Source, Answer, AnswerBytes, LastError))
        return false;

    if (Answer.Service == 0x7F) {
        LastError = QStringLiteral("Ошибка ЭБУ (") + ByteToHex(Answer.Data[1]) + u')';
        return false;
    }
    if (Answer.Service != (Request.Service | 0x40)) {
        LastError = QStringLiteral("Не верный байт типа сообщения");
        return false;
    }
    Answer.Valid = 1;
    return true;
}
