#include "UObjDiagnosticThread.h"

#include "NumberFormat.h"
#include "UComLog.h"
#include "UFuncHex.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Canned answers of debug mode, from the answer's service identifier on.
QString DebugCannedBytes(uint8_t service) {
    switch (service) {
    case 0x10:
        return QStringLiteral("50 81");
    case 0x20:
        return QStringLiteral("60");
    case 0x21:
        return QStringLiteral("61 01 79 92 12 c3 00 00 00 00 81 80 00 15 55 21 21 8c 14 00 99 54 "
                              "80 87 d3 01 6c 00 52 02 2d 00 ff ff 2b c8 51 01");
    case 0x81:
        return QStringLiteral("C1 6B 8F");
    case 0x82:
        return QStringLiteral("C2");
    default:
        return QString();
    }
}

constexpr int kPollStepMs = 10;
// The wake-up byte F0 at 160 baud: ten bit times of 6.25 ms on the wire.
constexpr int kWakeUpByteMs = 63;
// Start bit and four zero bits: how long the line is held low.
constexpr int kWakeUpLowMs = 31;
} // namespace

TObjDiagnosticThread::TObjDiagnosticThread(QObject* parent) : QThread(parent) {
    qRegisterMetaType<TDiagnosticResult>();
}

TObjDiagnosticThread::~TObjDiagnosticThread() {
    requestInterruption();
    wait();
    PostStatus(StatusThreadDestroyed);
}

TDiagnosticFrame TObjDiagnosticThread::DebugAnswer(const TDiagnosticFrame& Request) {
    TDiagnosticFrame answer;
    answer.Target = kTesterAddress;
    answer.Source = kEcuAddress;
    answer.Service = static_cast<uint8_t>(Request.Service | 0x40);
    const THexToArray canned = HexToArray(DebugCannedBytes(Request.Service));
    const size_t n = std::min(canned.size(), answer.Data.size());
    std::copy_n(canned.begin(), n, answer.Data.begin());
    answer.Length = static_cast<uint8_t>(n);
    return answer;
}

void TObjDiagnosticThread::run() {
    if (PortMaker) ComHandle = PortMaker();
    if (!ComHandle) ComHandle = std::make_unique<TComPort>();
    Execute();
    // The port object belongs to this thread; it never outlives the run.
    ComHandle->Close();
    ComHandle.reset();
}

void TObjDiagnosticThread::Execute() {
    if (isInterruptionRequested()) return;
    if (ConfigAttempQuery <= 0) ConfigAttempQuery = 1;
    if (ConfigAttempConnect <= 0) ConfigAttempConnect = 1;
    TimerTimeout.invalidate();
    FlagTimeOut = FlagReadError = FlagComOpened = FlagEcuConnected = FlagEcuSession = false;
    LowLatencyNoted = false;

    PostStatus(StatusThreadStarted);
    ErrorQuery = 0;
    ErrorConnect = 0;
    while (ErrorConnect < ConfigAttempConnect) {
        if (isInterruptionRequested()) return;
        ConnectCycle();
        if (isInterruptionRequested()) break;
        if (ErrorConnect < ConfigAttempConnect - 1) PostStatus(StatusReconnect);
        ++ErrorConnect;
    }
    PostStatus(StatusThreadFinished);
}

void TObjDiagnosticThread::ConnectCycle() {
    TDiagnosticFrame answer;
    OpenAndConnect(answer);
    OpenSession(answer);
    ReadLiveData(answer);
    CloseAll(answer);
}

void TObjDiagnosticThread::OpenAndConnect(TDiagnosticFrame& answer) {
    ComCurrSpeed = ConfigComSpeed;
    FlagTimeOut = FlagReadError = FlagComOpened = FlagEcuConnected = FlagEcuSession = false;

    if (OpenPort()) {
        PostStatus(StatusComOpened);
        FlagComOpened = true;
        AskLowLatency();
    } else {
        PostError(StatusComOpenError, LastError);
        FlagComOpened = false;
    }

    if (FlagComOpened) {
        WakeUp();
        PostStatus(StatusInit);
    }

    if (FlagComOpened) {
        if (Transact(BuildRequest(0x81, QString(), kTesterAddress, kEcuAddress), answer)) {
            PostStatus(StatusEcuConnected);
            FlagEcuConnected = true;
        } else {
            PostError(StatusConnectError, LastError);
            FlagEcuConnected = false;
        }
    }
}

void TObjDiagnosticThread::OpenSession(TDiagnosticFrame& answer) {
    if (FlagComOpened && FlagEcuConnected) {
        const uint8_t code = SpeedCode(ConfigComSpeedDiag);
        if (ConfigComSpeedDiag != ComCurrSpeed && code != 0 && code != 0x0A) {
            const TDiagnosticFrame request = BuildRequest(
                0x10, QStringLiteral("81 ") + ByteToHex(code), kTesterAddress, kEcuAddress);
            if (Transact(request, answer) && SetSpeed(ConfigComSpeedDiag)) {
                PostStatus(StatusSessionOpened);
                FlagEcuSession = true;
            }
            if (!FlagEcuSession)
                PostError(StatusSessionError,
                          QStringLiteral("Не удалось переключится на нестандартную "
                                         "диагностическую скорость. Будет произведена попытка "
                                         "подключения на стандартной скорости."));
        }
        if (!FlagEcuSession) {
            if (Transact(BuildRequest(0x10, QStringLiteral("81 0A"), kTesterAddress, kEcuAddress),
                         answer)) {
                PostStatus(StatusSessionOpened);
                FlagEcuSession = true;
            } else {
                PostStatus(StatusSessionError);
                FlagEcuSession = false;
            }
        }
    }
}

void TObjDiagnosticThread::ReadLiveData(TDiagnosticFrame& answer) {
    if (FlagComOpened && FlagEcuConnected && FlagEcuSession) {
        const TDiagnosticFrame request =
            BuildRequest(0x21, QStringLiteral("01"), kTesterAddress, kEcuAddress);
        while (!isInterruptionRequested() && FlagComOpened && FlagEcuConnected && FlagEcuSession) {
            if (!Transact(request, answer)) {
                PostError(StatusDataError, LastError);
                break;
            }
            ErrorConnect = 0;
            PostData(StatusNewData, answer.Data, answer.Length);
            if (DebugModeAnswer) msleep(static_cast<unsigned long>(std::max(DebugDataInterval, 0)));
        }
    }
}

void TObjDiagnosticThread::CloseAll(TDiagnosticFrame& answer) {
    if (FlagComOpened && FlagEcuSession) {
        if (Transact(BuildRequest(0x20, QString(), kTesterAddress, kEcuAddress), answer)) {
            PostStatus(StatusSessionClosed);
        } else {
            LastError =
                WrapReason(QStringLiteral("Ошибка закрытия диагностической сессии"), LastError);
            PostError(StatusError, LastError);
        }
        FlagEcuSession = false;
    }

    if (FlagComOpened && FlagEcuConnected) {
        if (Transact(BuildRequest(0x82, QString(), kTesterAddress, kEcuAddress), answer)) {
            PostStatus(StatusEcuDisconnected);
        } else {
            LastError = WrapReason(QStringLiteral("Ошибка отключения от ЭБУ"), LastError);
            PostError(StatusError, LastError);
        }
        FlagEcuConnected = false;
    }

    if (FlagComOpened) ClosePort();
}

bool TObjDiagnosticThread::Transact(const TDiagnosticFrame& Request, TDiagnosticFrame& Answer) {
    ErrorQuery = 0;
    while (ErrorQuery < ConfigAttempQuery) {
        if (TransactOnce(Request, Answer)) {
            ErrorQuery = 0;
            return true;
        }
        ++ErrorQuery;
        if (isInterruptionRequested()) break;
    }
    return false;
}

bool TObjDiagnosticThread::TransactOnce(const TDiagnosticFrame& Request, TDiagnosticFrame& Answer) {
    LastError.clear();
    const TFrameBytes request = FrameToBytes(Request);
    if (DebugModeAnswer) {
        ComLogFrame(request.Bytes.data(), request.Count, QStringLiteral("Дебаг, запрос"));
        Answer = DebugAnswer(Request);
        const TFrameBytes answer = FrameToBytes(Answer);
        ComLogFrame(answer.Bytes.data(), answer.Count, QStringLiteral("Дебаг, ответ"));
        return Answer.Service != 0x7F;
    }

    PurgePort();
    ComLogFrame(request.Bytes.data(), request.Count, QStringLiteral("Запрос"));
    Answer.Valid = 0;
    msleep(static_cast<unsigned long>(std::max(ConfigTimeOutQuery, 0)));
    if (!WriteBytes(request.Bytes.data(), request.Count, true)) {
        LastError = WrapReason(QStringLiteral("Не удалось записать данные в COM порт"), LastError);
        return false;
    }
    TFrameBytes answerBytes;
    if (!ReadAnswer(*this, Request, request.Count, Answer, answerBytes, LastError)) return false;
    ComLogFrame(answerBytes.Bytes.data(), answerBytes.Count, QStringLiteral("Ответ"));
    return true;
}

bool TObjDiagnosticThread::OpenPort() {
    if (DebugModeAnswer) return true;
    LastError.clear();
    if (FlagComOpened) {
        LastError = QStringLiteral("COM порт уже был открыт");
        return false;
    }
    TPortOpenFailure failure;
    if (!ComHandle->Open(ConfigComDevice, &failure)) {
        LastError =
            WrapReason(QStringLiteral("Не удалось отрыть COM порт"), PortOpenReason(failure));
        return false;
    }
    FlagComOpened = true;
    ComCurrSpeed = ConfigComSpeed;
    if (!ComHandle->Configure(ConfigComSpeed)) {
        ClosePort();
        FlagComOpened = false;
        LastError = QStringLiteral("Не удалось настроить отрытый COM порт");
        return false;
    }
    return true;
}

void TObjDiagnosticThread::AskLowLatency() {
    if (DebugModeAnswer) return;
    QString reason;
    if (ComHandle->RequestLowLatency(&reason) != IComPort::TLowLatency::Refused || LowLatencyNoted)
        return;
    LowLatencyNoted = true;
    PostError(StatusPortNote,
              WrapReason(QStringLiteral("Драйвер порта не включил режим низкой задержки"), reason) +
                  QStringLiteral(": ответы могут приходить с опозданием"));
}

void TObjDiagnosticThread::ClosePort() {
    if (!FlagComOpened || !ComHandle->IsOpen()) return;
    ComHandle->Close();
    FlagComOpened = false;
    PostStatus(StatusComClosed);
}

bool TObjDiagnosticThread::SetSpeed(int32_t Speed) {
    if (DebugModeAnswer) return true;
    if (!FlagComOpened || !ComHandle->IsOpen()) return false;
    if (Speed == ComCurrSpeed) return true;
    if (ComHandle->Speed() == Speed) return true;
    if (!ComHandle->SetSpeed(Speed)) return false;
    ComCurrSpeed = Speed;
    return true;
}

void TObjDiagnosticThread::PurgePort() {
    BufferLength = 0;
    ComHandle->Purge();
}

bool TObjDiagnosticThread::SpeedTaken(int32_t Speed) const {
    if (DebugModeAnswer) return true;
    const int32_t reported = ComHandle->DriverSpeed();
    // Within what a UART tolerates; a driver that cannot tell is believed.
    return reported <= 0 || std::abs(reported - Speed) * 100 <= Speed * 3;
}

void TObjDiagnosticThread::WakeUp() {
    const int32_t remembered = ComCurrSpeed;
    if (SetSpeed(WakeUpSpeed) && SpeedTaken(WakeUpSpeed)) {
        PurgePort();
        QElapsedTimer sent;
        sent.start();
        const uint8_t wake = 0xF0;
        WriteBytes(&wake, 1, true);
        // The driver returns before the byte has left the wire; changing the speed now would
        // cut it short.
        if (!DebugModeAnswer && sent.elapsed() < kWakeUpByteMs)
            msleep(static_cast<unsigned long>(kWakeUpByteMs - sent.elapsed()));
        SetSpeed(remembered);
    } else if (!DebugModeAnswer) {
        // The driver refuses 160 baud or runs the line at another speed: hold the line low
        // for as long as the byte would.
        PurgePort();
        ComHandle->SetBreak(true);
        msleep(kWakeUpLowMs);
        ComHandle->SetBreak(false);
        ComHandle->SetSpeed(remembered);
        ComCurrSpeed = remembered;
    }
    PurgePort();
}

bool TObjDiagnosticThread::WriteBytes(const uint8_t* Bytes, int Count, bool Check) {
    if (DebugModeAnswer) return true;
    if (!FlagComOpened || !ComHandle->IsOpen()) return false;
    int written = 0;
    switch (ComHandle->Write(Bytes, Count, ConfigTimeOutWrite, written)) {
    case IComPort::TWriteResult::Ok:
        break;
    case IComPort::TWriteResult::Timeout:
        LastError = QStringLiteral("Таймаут записи");
        break;
    case IComPort::TWriteResult::Unknown:
        LastError = QStringLiteral("Неизвестная ошибка");
        break;
    case IComPort::TWriteResult::Failed:
        LastError.clear();
        return false;
    }
    return written == Count || !Check;
}

bool TObjDiagnosticThread::ReadBytes(int Count, uint8_t* Out, QString& Error) {
    FlagTimeOut = false;
    FlagReadError = false;
    if (DebugModeAnswer) return false;

    TimerRestart();
    const int limit = static_cast<int>(RoundHalfEven(ConfigTimeOutRead / 10.0));
    int idlePolls = 0;
    while (ComHandle->IsOpen() && !FlagTimeOut && !FlagReadError &&
           BufferLength < static_cast<uint32_t>(std::max(Count, 0))) {
        uint8_t chunk[255];
        int n = 0;
        if (PollPort(chunk, n)) {
            AppendBytes(BufferData, BufferLength, chunk, static_cast<uint32_t>(n));
            TimerRestart();
            idlePolls = 0;
        }
        ++idlePolls;
        if (idlePolls > limit) {
            FlagTimeOut = true;
            break;
        }
        if (TimerExpired()) FlagTimeOut = true;
    }

    if (FlagTimeOut) {
        Error = QStringLiteral("Таймаут чтения");
        return false;
    }
    if (FlagReadError) {
        Error = QStringLiteral("Ошибка чтения");
        return false;
    }
    TimerStop();
    if (Count >= 0 && BufferLength >= static_cast<uint32_t>(Count)) {
        uint32_t taken = static_cast<uint32_t>(Count);
        const TDiagnosticData bytes = TakeBytes(BufferData, BufferLength, taken);
        std::copy_n(bytes.begin(), taken, Out);
        return true;
    }
    return false;
}

bool TObjDiagnosticThread::PollPort(uint8_t* Out, int& Count) {
    bool lineError = false;
    const bool got = ComHandle->Poll(Out, 255, Count, lineError, kPollStepMs);
    if (lineError) FlagReadError = true;
    return got;
}

void TObjDiagnosticThread::ComLogFrame(const uint8_t* Bytes, int Count, const QString& Caption) {
    if (DebugLogSave) ComLogAppend(DebugLogFile, Caption, Bytes, Count);
}

void TObjDiagnosticThread::TimerRestart() {
    TimerTimeout.start();
}

void TObjDiagnosticThread::TimerStop() {
    TimerTimeout.invalidate();
}

bool TObjDiagnosticThread::TimerExpired() const {
    return TimerTimeout.isValid() && TimerTimeout.elapsed() >= ConfigTimeOutRead;
}

void TObjDiagnosticThread::PostResult(uint8_t Status, const QString& Text,
                                      const TDiagnosticData* Data, uint32_t Length) {
    TDiagnosticResult result;
    result.Status = Status;
    result.ErrorStr = Text.left(255);
    if (Data) {
        result.Data.Content = *Data;
        result.Data.Length = Length;
    }
    emit ResultPosted(result);
}
