#pragma once

#include "UDiagnosticFrame.h"

#include <QMetaType>
#include <QString>
#include <cstdint>

// Codes of the results the worker thread posts.
enum TDiagnosticStatus : uint8_t {
    StatusNewData = 11,
    StatusInit = 30,
    StatusComOpened = 31,
    StatusEcuConnected = 32,
    StatusSessionOpened = 33,
    // A remark on the open port for the status log, in ErrorStr; no state changes.
    StatusPortNote = 34,
    StatusComClosed = 51,
    StatusEcuDisconnected = 52,
    StatusSessionClosed = 53,
    StatusThreadStarted = 61,
    StatusThreadFinished = 62,
    StatusThreadDestroyed = 63,
    StatusReconnect = 71,
    StatusError = 100,
    StatusDataError = 111,
    StatusComOpenError = 131,
    StatusConnectError = 132,
    StatusSessionError = 133,
};

struct TDiagnosticResultData {
    TDiagnosticData Content{};
    uint32_t Length = 0;
};

// One result of the worker thread: a status, an error text (at most 255 characters) and, for
// a live-data answer, its bytes from the service identifier on.
struct TDiagnosticResult {
    uint8_t Status = 0;
    QString ErrorStr;
    TDiagnosticResultData Data;
};

Q_DECLARE_METATYPE(TDiagnosticResult)
