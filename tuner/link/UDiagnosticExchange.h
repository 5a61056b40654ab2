#pragma once

#include "UDiagnosticFrame.h"

#include <QString>

// The most bytes one read asks for: what the receive accumulator holds.
constexpr int kMaxReadBytes = 255;
// The longest frame on the wire.
constexpr int kMaxFrameBytes = 256;

// Where an exchange takes its bytes from: the serial port on the worker thread, a plain byte
// list in tests. A failed read leaves its reason in LastError (or leaves it as it was).
class IByteSource {
public:
    virtual ~IByteSource() = default;
    virtual bool ReadBytes(int Count, uint8_t* Out, QString& LastError) = 0;
};

// Everything of one exchange after the request has been written: the echo of RequestSize
// bytes (at most a whole frame) is dropped, no read asking for more than kMaxReadBytes, then
// the answer's header, length, data and checksum are read and checked against the request. On
// success Answer is valid and AnswerBytes holds the answer as received; on failure LastError tells
// why.
bool ReadAnswer(IByteSource& Source, const TDiagnosticFrame& Request, int RequestSize,
                TDiagnosticFrame& Answer, TFrameBytes& AnswerBytes, QString& LastError);

// "Fixed text (reason)" when there is a reason, else the fixed text alone.
QString WrapReason(const QString& Fixed, const QString& Reason);
