#include "UObjDiagnostic.h"

#include "NumberFormat.h"
#include "UFuncOther.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QtGlobal>

namespace {
const QString kTextRestart = QStringLiteral("ПОПЫТКА РЕСТАРТА");
const QString kTextConnecting = QStringLiteral("ПОДКЛЮЧЕНИЕ");
const QString kTextOff = QStringLiteral("ОТКЛЮЧЕНО");
const QString kLineNewData = QStringLiteral("Прочитанны данные диагностики");
} // namespace

TObjDiagnostic::TObjDiagnostic(TTunerState& State, IDiagnosticView& View)
    : TimeStart(NowHundredths()), State(State), Settings(State.GetSettings()), View(View) {}

TObjDiagnostic::~TObjDiagnostic() {
    if (!ThreadHandle) return;
    // At exit: the worker gets as long as a stop can take with these time-outs, and a little
    // more; one that hangs beyond that in a driver call is left behind rather than hang the
    // exit (the process ends right after).
    const TSettingsComPort& c = Settings.ComPort;
    const qint64 exchange =
        qMax(0, c.TimeOutsQuery) + qMax(0, c.TimeOutsRead) + qMax(0, c.TimeOutsWrite);
    ThreadHandle->requestInterruption();
    if (ThreadHandle->wait(QDeadlineTimer(4 * exchange + 2000))) {
        Close();
    } else {
        qWarning("The diagnostic worker did not end in time; left behind at exit.");
        (void)ThreadHandle.release();
    }
}

int32_t TObjDiagnostic::NowHundredths() {
    const double hundredths = RoundHalfEven(RoundDecimals(NowSeconds(), 3) * 100);
    // Kept to 32 bits: differences of two such values stay right across the wrap.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(hundredths)));
}

QString TObjDiagnostic::DebugLogFile() const {
    return IncludeTrailing(Settings.Pathes.LogDir) + QStringLiteral("dubug.log");
}

bool TObjDiagnostic::Start() {
    LogSession.clear();
    Close();
    FlagThread = FlagOpened = FlagConnected = FlagSession = FlagError = false;
    PortFailureText.clear();
    PortOpenedOnce = false;
    Study.Reset();
    if (OpenThread()) return true;
    Close();
    return false;
}

bool TObjDiagnostic::OpenThread() {
    if (ThreadOpened) return false;
    auto thread = std::make_unique<TObjDiagnosticThread>();
    const TSettingsComPort& com = Settings.ComPort;
    thread->ConfigAttempQuery = com.AttempQuery;
    thread->ConfigAttempConnect = com.AttempRecconect;
    thread->ConfigTimeOutQuery = com.TimeOutsQuery;
    thread->ConfigTimeOutRead = com.TimeOutsRead;
    thread->ConfigTimeOutWrite = com.TimeOutsWrite;
    thread->ConfigComPortNum = com.Port;
    thread->ConfigComDevice = Settings.PortDeviceName();
    thread->ConfigComSpeed = com.Speed;
    thread->ConfigComSpeedDiag = com.SpeedDiag;
    thread->DebugLogSave = Settings.Debug.SaveComLog;
    thread->DebugLogFile = DebugLogFile();
    thread->DebugModeAnswer = Settings.Debug.DebugDiagThread;
    thread->DebugDataInterval = Settings.Debug.DataInterval;

    const uint64_t generation = ++ThreadGeneration;
    QObject::connect(
        thread.get(), &TObjDiagnosticThread::ResultPosted, &ResultContext,
        [this, generation](const TDiagnosticResult& result) { HandleResult(generation, result); },
        Qt::QueuedConnection);
    // Queued after the worker's last result: frees a worker whose run ended without a 62.
    QObject::connect(
        thread.get(), &QThread::finished, &ResultContext,
        [this, generation] { OnThreadEnded(generation); }, Qt::QueuedConnection);

    // Every run starts a fresh COM log, also when this run writes none.
    if (QFile::exists(thread->DebugLogFile)) QFile::remove(thread->DebugLogFile);

    ThreadOpened = true;
    ThreadHandle = std::move(thread);
    ThreadHandle->start();
    return true;
}

void TObjDiagnostic::Stop() {
    if (ThreadHandle) ThreadHandle->requestInterruption();
}

void TObjDiagnostic::OnThreadEnded(uint64_t Generation) {
    if (Generation == ThreadGeneration) Close();
}

void TObjDiagnostic::Close() {
    if (!ThreadHandle) return;
    // The worker makes no calls into this thread, so waiting here cannot block it.
    ThreadHandle->requestInterruption();
    ThreadHandle->wait();
    std::unique_ptr<TObjDiagnosticThread> thread = std::move(ThreadHandle);
    thread.reset();
    ThreadOpened = false;
}

void TObjDiagnostic::AddLogLine(const QString& Text) {
    LogSession.append(Text);
    View.StatusLogAdded(Text);
}

void TObjDiagnostic::SetStatusLine(const QString& Text) {
    State.SetStatusLine(TStatusLine{Text, kColorMaroon});
    View.StatusLineChanged(State.GetStatusLine());
}

void TObjDiagnostic::RestartTextRule() {
    SetStatusLine(State.GetStatusLine().Text == kTextRestart ? kTextRestart : kTextConnecting);
}

void TObjDiagnostic::SetStatusLineOff() {
    SetStatusLine(kTextOff);
}

void TObjDiagnostic::ReadMessage(const TDiagnosticResult& DiagnPacket) {
    HandleResult(ThreadGeneration, DiagnPacket);
}

void TObjDiagnostic::NotePortOutcome(uint8_t Status, const QString& Error) {
    if (Status == StatusComOpened) {
        PortOpenedOnce = true;
        PortFailureText.clear();
    } else if (Status == StatusComOpenError && !PortOpenedOnce) {
        PortFailureText = Error;
    }
}

void TObjDiagnostic::HandleResult(uint64_t Generation, const TDiagnosticResult& Result) {
    if (OnResult) OnResult(Result);
    NotePortOutcome(Result.Status, Result.ErrorStr);
    const QString stamp = u'[' + (Result.Status == StatusNewData ? QString() : NowText());
    if (const QString error = ErrorTextOf(Result.Status); !error.isEmpty())
        LogError(stamp, error, Result.ErrorStr);
    else if (!HandleThreadStatus(Generation, Result.Status, stamp))
        HandleLinkStatus(Result, stamp);
    ReadMessageChangeStatus();
}

QString TObjDiagnostic::ErrorTextOf(uint8_t Status) {
    switch (Status) {
    case StatusError:
        return QStringLiteral("Неизвестная ошибка");
    case StatusDataError:
        return QStringLiteral("Ошибка получения данных");
    case StatusComOpenError:
        return QStringLiteral("Ошибка открытия порта");
    case StatusConnectError:
        return QStringLiteral("Ошибка подключения к ЭБУ");
    case StatusSessionError:
        return QStringLiteral("Ошибка открытия диагностической сессии");
    default:
        return QString();
    }
}

void TObjDiagnostic::LogError(const QString& Stamp, const QString& Fixed, const QString& Detail) {
    FlagError = true;
    LastErrror = Fixed;
    if (!Detail.isEmpty()) LastErrror += QStringLiteral(": ") + Detail;
    AddLogLine(Stamp + QStringLiteral("] Ошибка: ") + LastErrror);
}

bool TObjDiagnostic::HandleThreadStatus(uint64_t Generation, uint8_t Status, const QString& stamp) {
    switch (Status) {
    case StatusThreadStarted:
        FlagThread = true;
        AddLogLine(stamp + QStringLiteral("] Поток начал работу"));
        RestartTextRule();
        EventStartDiagnostic();
        return true;
    case StatusThreadFinished:
        FlagThread = FlagOpened = FlagConnected = FlagSession = false;
        AddLogLine(stamp + QStringLiteral("] Поток закончил работу"));
        // Frees a worker that ended by itself; an older worker's late result leaves a newer
        // run alone.
        if (Generation == ThreadGeneration) Close();
        SetStatusLineOff();
        return true;
    case StatusThreadDestroyed:
        FlagThread = FlagOpened = FlagConnected = FlagSession = false;
        AddLogLine(stamp + QStringLiteral("] Поток уничтожен"));
        SetStatusLineOff();
        EventStopDiagnostic();
        return true;
    default:
        return false;
    }
}

void TObjDiagnostic::HandleLinkStatus(const TDiagnosticResult& Result, const QString& stamp) {
    switch (Result.Status) {
    case StatusNewData:
        FlagError = false;
        FlagThread = FlagOpened = FlagConnected = FlagSession = true;
        ReadMessageNewData(Result.Data.Content, Result.Data.Length);
        if (LogSession.isEmpty() || LogSession.back() != kLineNewData) AddLogLine(kLineNewData);
        break;
    case StatusInit:
        AddLogLine(stamp + QStringLiteral("] Инициализация"));
        break;
    case StatusComOpened:
        FlagError = false;
        FlagThread = FlagOpened = true;
        AddLogLine(stamp + QStringLiteral("] COM порт открыт"));
        RestartTextRule();
        break;
    case StatusEcuConnected:
        FlagError = false;
        FlagThread = FlagOpened = FlagConnected = true;
        AddLogLine(stamp + QStringLiteral("] Подключились к ЭБУ"));
        RestartTextRule();
        break;
    case StatusSessionOpened:
        FlagError = false;
        FlagThread = FlagOpened = FlagConnected = FlagSession = true;
        AddLogLine(stamp + QStringLiteral("] Началась диагностическая сессия"));
        RestartTextRule();
        DrainGate(); // the samples held belong to the session before
        Study.Reset();
        break;
    case StatusPortNote:
        AddLogLine(stamp + QStringLiteral("] ") + Result.ErrorStr);
        break;
    case StatusComClosed:
        FlagOpened = FlagConnected = FlagSession = false;
        AddLogLine(stamp + QStringLiteral("] COM порт закрыт"));
        DrainGate();
        SetStatusLineOff();
        break;
    case StatusEcuDisconnected:
        FlagConnected = FlagSession = false;
        AddLogLine(stamp + QStringLiteral("] Отключились от ЭБУ"));
        DrainGate();
        SetStatusLineOff();
        break;
    case StatusSessionClosed:
        FlagSession = false;
        AddLogLine(stamp + QStringLiteral("] Диагностическая сессия закрыта"));
        DrainGate();
        SetStatusLineOff();
        break;
    case StatusReconnect:
        FlagError = false;
        FlagThread = true;
        FlagOpened = FlagConnected = FlagSession = false;
        AddLogLine(stamp + QStringLiteral("] Начало попытки переподключения"));
        SetStatusLine(kTextRestart);
        break;
    default:
        break;
    }
}

void TObjDiagnostic::ReadMessageChangeStatus() {
    View.ConnectionChanged(FlagConnected && FlagOpened && FlagSession
                               ? QStringLiteral("Подключенно")
                               : QStringLiteral("Отключенно"),
                           FlagError ? QStringLiteral("Ошибка: ") + LastErrror : QString());
}

void TObjDiagnostic::ReadMessageNewData(const TDiagnosticData& Content, uint32_t Lenght) {
    Q_UNUSED(Lenght);
    const int32_t time = static_cast<int32_t>(static_cast<uint32_t>(NowHundredths()) -
                                              static_cast<uint32_t>(TimeStart));
    TObjLogItem item(Content, time);
    if (!Gate) {
        // Classification, the learning checks, the point and both logs: the tuner state's one road.
        State.ProcessLogItem(item, Study);
        View.ProcessNewLogItem(item, true);
        return;
    }
    std::vector<TObjLogItem> ready;
    Gate->Take(item, ready);
    Deliver(ready);
}

void TObjDiagnostic::SetSampleGate(ISampleGate* NewGate) {
    DrainGate();
    Gate = NewGate;
}

void TObjDiagnostic::Deliver(std::vector<TObjLogItem>& Items) {
    for (size_t k = 0; k < Items.size(); ++k) {
        State.ProcessLogItem(Items[k], Study);
        View.ProcessNewLogItem(Items[k], k + 1 == Items.size());
    }
}

void TObjDiagnostic::DrainGate() {
    if (!Gate) return;
    std::vector<TObjLogItem> ready;
    Gate->Drain(ready);
    Deliver(ready);
}

void TObjDiagnostic::ReadMessageParseRT(TObjLogItem& LogItem) {
    TObjStudy::ReadMessageParseRT(LogItem, State.GetActiveCtpProgram());
}

void TObjDiagnostic::ReadMessageCheckStudy(TObjLogItem& LogItem) {
    Study.ReadMessageCheckStudy(LogItem, State.GetActiveCtpProgram(), Settings.Study,
                                Settings.Control);
}

void TObjDiagnostic::EventStartDiagnostic() {
    View.DiagnosticRunningChanged(true);
    if (!State.GeneralLogOpen()) State.StartGeneralLog(false);
}

void TObjDiagnostic::EventStopDiagnostic() {
    DrainGate();
    View.DiagnosticRunningChanged(false);
    if (State.GeneralLogOpen()) State.StopGeneralLog();
}
