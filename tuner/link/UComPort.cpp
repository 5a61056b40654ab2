#include "UComPort.h"

#include "UComPortDriver.h"

#include <QDeadlineTimer>
#include <QSerialPort>

#include <algorithm>
#include <cerrno>

namespace {
intptr_t NativeHandle(const QSerialPort& Port) {
#ifdef Q_OS_WIN
    return reinterpret_cast<intptr_t>(Port.handle());
#else
    return static_cast<intptr_t>(Port.handle());
#endif
}
} // namespace

TComPort::TComPort() = default;

TComPort::~TComPort() {
    Close();
}

bool TComPort::Open(const QString& Device, TPortOpenFailure* Failure) {
    Close();
    Port = std::make_unique<QSerialPort>();
    Port->setPortName(Device);
    if (!Port->open(QIODevice::ReadWrite)) {
        if (Failure) {
            const QSerialPort::SerialPortError error = Port->error();
            const QString message = Port->errorString();
            // A device node left behind by an unplugged adapter answers with these.
            const bool gone = error == QSerialPort::DeviceNotFoundError ||
                              message == qt_error_string(ENXIO) ||
                              message == qt_error_string(ENODEV);
            *Failure =
                DiagnoseOpenFailure(Device, error == QSerialPort::PermissionError, gone, message);
        }
        Port.reset();
        return false;
    }
    return true;
}

bool TComPort::Configure(int32_t Speed) {
    if (!IsOpen()) return false;
    const bool configured =
        Port->setBaudRate(Speed) && Port->setDataBits(QSerialPort::Data8) &&
        Port->setParity(QSerialPort::NoParity) && Port->setStopBits(QSerialPort::OneStop) &&
        Port->setFlowControl(QSerialPort::NoFlowControl) && Port->clear(QSerialPort::AllDirections);
    Port->clearError();
    return configured;
}

void TComPort::Close() {
    if (!Port) return;
    if (Port->isOpen()) Port->close();
    Port.reset();
}

bool TComPort::IsOpen() const {
    return Port && Port->isOpen();
}

bool TComPort::SetSpeed(int32_t Speed) {
    if (!IsOpen()) return false;
    const bool ok = Port->setBaudRate(Speed);
    Port->clearError();
    return ok;
}

int32_t TComPort::Speed() const {
    return IsOpen() ? Port->baudRate() : 0;
}

int32_t TComPort::DriverSpeed() const {
    return IsOpen() ? DriverLineSpeed(NativeHandle(*Port)) : 0;
}

IComPort::TLowLatency TComPort::RequestLowLatency(QString* Reason) {
    if (!IsOpen()) return TLowLatency::NotOffered;
    return DriverLowLatency(NativeHandle(*Port), Reason);
}

void TComPort::Purge() {
    if (!IsOpen()) return;
    Port->clear(QSerialPort::AllDirections);
    Port->clearError();
}

bool TComPort::Poll(uint8_t* Out, int MaxCount, int& Count, bool& LineError, int WaitMs) {
    Count = 0;
    LineError = false;
    if (!IsOpen()) return false;
    if (Port->bytesAvailable() == 0) Port->waitForReadyRead(WaitMs);
    const QSerialPort::SerialPortError error = Port->error();
    if (error != QSerialPort::NoError) {
        Port->clearError();
        if (error != QSerialPort::TimeoutError) {
            // A line error or a vanished device: what came with it is not trusted.
            Port->clear(QSerialPort::Input);
            LineError = true;
            return false;
        }
    }
    const qint64 n = Port->read(reinterpret_cast<char*>(Out), MaxCount);
    if (n <= 0) return false;
    Count = static_cast<int>(n);
    return true;
}

TComPort::TWriteResult TComPort::Write(const uint8_t* Bytes, int Count, int TimeoutMs,
                                       int& Written) {
    Written = 0;
    if (!IsOpen()) return TWriteResult::Failed;
    Port->clearError();
    if (Port->write(reinterpret_cast<const char*>(Bytes), Count) != Count) {
        Port->clear(QSerialPort::Output);
        Port->clearError();
        return TWriteResult::Failed;
    }
    // A negative time-out from a hand-edited file must not mean "wait for ever".
    const QDeadlineTimer deadline(std::max(TimeoutMs, 0));
    TWriteResult result = TWriteResult::Ok;
    while (Port->bytesToWrite() > 0) {
        if (!Port->waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
            result = Port->error() == QSerialPort::TimeoutError ? TWriteResult::Timeout
                                                                : TWriteResult::Unknown;
            break;
        }
        if (deadline.hasExpired() && Port->bytesToWrite() > 0) {
            result = TWriteResult::Timeout;
            break;
        }
    }
    Written = Count - static_cast<int>(Port->bytesToWrite());
    if (result != TWriteResult::Ok) {
        // Nothing of this write may go out later, in the middle of another exchange.
        Port->clear(QSerialPort::Output);
        Port->clearError();
    }
    return result;
}

bool TComPort::SetBreak(bool On) {
    if (!IsOpen()) return false;
    const bool ok = Port->setBreakEnabled(On);
    Port->clearError();
    return ok;
}
