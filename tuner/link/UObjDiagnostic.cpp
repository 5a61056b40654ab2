#include "UObjDiagnostic.h"

#include "NumberFormat.h"
#include "UFuncOther.h"

#include <QFile>

namespace {
constexpr uint32_t kMaroon = 0x800000;
const QString kTextRestart = QStringLiteral("ПОПЫТКА РЕСТАРТА");
const QString kTextConnecting = QStringLiteral("ПОДКЛЮЧЕНИЕ");
const QString kTextOff = QStringLiteral("ОТКЛЮЧЕНО");
const QString kLineNewData = QStringLiteral("Прочитанны данные диагностики");
} // namespace

TObjDiagnostic::TObjDiagnostic(TObjSettings& Settings, IDiagnosticView& View)
    : TimeStart(NowHundredths()), Settings(Settings), View(View) {}

TObjDiagnostic::~TObjDiagnostic() {
    Close();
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

    // Every run starts a fresh COM log, also when this run writes none.
    if (QFile::exists(thread->DebugLogFile)) QFile::remove(thread->DebugLogFile);

    ThreadOpened = true;
    ThreadHandle = std::move(thread);
    ThreadHandle->start();
    return true;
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

void TObjDiagnostic::RestartTextRule() {
    const QString current = View.StatusLineText();
    View.SetStatusLine(current == kTextRestart ? current : kTextConnecting, kMaroon);
}

void TObjDiagnostic::SetStatusLineOff() {
    View.SetStatusLine(kTextOff, kMaroon);
}

void TObjDiagnostic::ReadMessage(const TDiagnosticResult& DiagnPacket) {
    HandleResult(ThreadGeneration, DiagnPacket);
}

void TObjDiagnostic::HandleResult(uint64_t Generation, const TDiagnosticResult& Result) {
    if (OnResult) OnResult(Result);
    const QString stamp = u'[' + (Result.Status == StatusNewData ? QString() : NowText());
    auto logError = [&](const QString& fixed) {
        FlagError = true;
        LastErrror = fixed;
        if (!Result.ErrorStr.isEmpty()) LastErrror += QStringLiteral(": ") + Result.ErrorStr;
        AddLogLine(stamp + QStringLiteral("] Ошибка: ") + LastErrror);
    };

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
        Study.Reset();
        break;
    case StatusComClosed:
        FlagOpened = FlagConnected = FlagSession = false;
        AddLogLine(stamp + QStringLiteral("] COM порт закрыт"));
        SetStatusLineOff();
        break;
    case StatusEcuDisconnected:
        FlagConnected = FlagSession = false;
        AddLogLine(stamp + QStringLiteral("] Отключились от ЭБУ"));
        SetStatusLineOff();
        break;
    case StatusSessionClosed:
        FlagSession = false;
        AddLogLine(stamp + QStringLiteral("] Диагностическая сессия закрыта"));
        SetStatusLineOff();
        break;
    case StatusThreadStarted:
        FlagThread = true;
        AddLogLine(stamp + QStringLiteral("] Поток начал работу"));
        RestartTextRule();
        EventStartDiagnostic();
        break;
    case StatusThreadFinished:
        FlagThread = FlagOpened = FlagConnected = FlagSession = false;
        AddLogLine(stamp + QStringLiteral("] Поток закончил работу"));
        // Frees a worker that ended by itself; an older worker's late result leaves a newer
        // run alone.
        if (Generation == ThreadGeneration) Close();
        SetStatusLineOff();
        break;
    case StatusThreadDestroyed:
        FlagThread = FlagOpened = FlagConnected = FlagSession = false;
        AddLogLine(stamp + QStringLiteral("] Поток уничтожен"));
        SetStatusLineOff();
        EventStopDiagnostic();
        break;
    case StatusReconnect:
        FlagError = false;
        FlagThread = true;
        FlagOpened = FlagConnected = FlagSession = false;
        AddLogLine(stamp + QStringLiteral("] Начало попытки переподключения"));
        View.SetStatusLine(kTextRestart, kMaroon);
        break;
    case StatusError:
        logError(QStringLiteral("Неизвестная ошибка"));
        break;
    case StatusDataError:
        logError(QStringLiteral("Ошибка получения данных"));
        break;
    case StatusComOpenError:
        logError(QStringLiteral("Ошибка открытия порта"));
        break;
    case StatusConnectError:
        logError(QStringLiteral("Ошибка подключения к ЭБУ"));
        break;
    case StatusSessionError:
        logError(QStringLiteral("Ошибка открытия диагностической сессии"));
        break;
    default:
        break;
    }
    ReadMessageChangeStatus();
}

void TObjDiagnostic::ReadMessageChangeStatus() {
    View.SetStatusPanel(1, FlagConnected && FlagOpened && FlagSession
                               ? QStringLiteral("Подключенно")
                               : QStringLiteral("Отключенно"));
    View.SetStatusPanel(6, FlagError ? QStringLiteral("Ошибка: ") + LastErrror : QString());
}

void TObjDiagnostic::ReadMessageNewData(const TDiagnosticData& Content, uint32_t Lenght) {
    Q_UNUSED(Lenght);
    const int32_t time = static_cast<int32_t>(static_cast<uint32_t>(NowHundredths()) -
                                              static_cast<uint32_t>(TimeStart));
    TObjLogItem item(Content, time);
    ReadMessageParseRT(item);
    ReadMessageCheckStudy(item);
    View.ProcessNewLogItem(item, true);
}

void TObjDiagnostic::ReadMessageParseRT(TObjLogItem& LogItem) {
    TObjStudy::ReadMessageParseRT(LogItem, View.GetActiveCtpProgram());
}

void TObjDiagnostic::ReadMessageCheckStudy(TObjLogItem& LogItem) {
    Study.ReadMessageCheckStudy(LogItem, View.GetActiveCtpProgram(), Settings.Study,
                                Settings.Control);
}

void TObjDiagnostic::EventStartDiagnostic() {
    View.SetDiagnosticMenu(true);
    View.SetSettingsPagesVisible(false);
    View.SetDiagnosticRunning(true);
    View.SetLiveMarker(false);
    if (!View.GeneralLogOpen()) View.StartGeneralLog(false);
}

void TObjDiagnostic::EventStopDiagnostic() {
    View.SetDiagnosticMenu(false);
    View.SetSettingsPagesVisible(true);
    View.SetDiagnosticRunning(false);
    View.SetLiveMarker(false);
    if (View.GeneralLogOpen()) View.StopGeneralLog();
    View.RefreshGrid(true);
}
