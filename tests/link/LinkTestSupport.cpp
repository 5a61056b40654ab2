#include "LinkTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <stdexcept>

bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!Done()) {
        if (clock.elapsed() > TimeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void Pump(int Ms) {
    PumpUntil([] { return false; }, Ms);
}

TSimulatedEcu::TSimulatedEcu(TEcuSimOptions Options) : Server(Options) {
    std::string error;
    if (!Server.Open(&error) || !Server.Start())
        throw std::runtime_error("cannot serve a pseudo-terminal: " + error);
}

TEcuSimOptions QuickEcu() {
    TEcuSimOptions o;
    o.Model.Warm = true;
    o.TickMs = 100;
    return o;
}

TWorkerRun::TWorkerRun(const QString& Device)
    : Worker(std::make_unique<TObjDiagnosticThread>()), Context(std::make_unique<QObject>()) {
    TObjDiagnosticThread& t = *Worker;
    t.ConfigComDevice = Device;
    t.ConfigComSpeed = 10400;
    t.ConfigComSpeedDiag = 10400;
    t.ConfigTimeOutQuery = 5;
    t.ConfigTimeOutRead = 100;
    t.ConfigTimeOutWrite = 100;
    t.ConfigAttempQuery = 2;
    t.ConfigAttempConnect = 2;
    QObject::connect(
        Worker.get(), &TObjDiagnosticThread::ResultPosted, Context.get(),
        [this](const TDiagnosticResult& r) { Results.push_back(r); }, Qt::QueuedConnection);
}

TWorkerRun::~TWorkerRun() {
    if (Worker) StopAndFree();
}

void TWorkerRun::StopAndFree() {
    Worker->requestInterruption();
    Worker->wait();
    Worker.reset();
    Pump(20);
}

std::vector<int> TWorkerRun::Codes() const {
    std::vector<int> codes;
    for (const TDiagnosticResult& r : Results)
        codes.push_back(r.Status);
    return codes;
}

int TWorkerRun::Count(int Status) const {
    return static_cast<int>(std::count_if(Results.begin(), Results.end(),
                                          [Status](const auto& r) { return r.Status == Status; }));
}

const TDiagnosticResult* TWorkerRun::Find(int Status, size_t From) const {
    for (size_t i = From; i < Results.size(); ++i)
        if (Results[i].Status == Status) return &Results[i];
    return nullptr;
}

bool TWorkerRun::WaitFor(int Status, int N, int TimeoutMs) {
    return PumpUntil([&] { return Count(Status) >= N; }, TimeoutMs);
}

std::string CodesText(const std::vector<int>& Codes) {
    std::string s;
    for (int c : Codes)
        s += std::to_string(c) + ' ';
    return s;
}
