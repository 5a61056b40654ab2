#pragma once

#include "EcuPtyServer.h"
#include "UDiagnosticResult.h"
#include "UObjDiagnosticThread.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// Runs the event loop until the condition holds or the time is up; true when it held.
bool PumpUntil(const std::function<bool()>& Done, int TimeoutMs);
// Runs the event loop for a while.
void Pump(int Ms);

// A simulated ECU on a pseudo-terminal, serving from construction to destruction.
class TSimulatedEcu {
public:
    explicit TSimulatedEcu(TEcuSimOptions Options = TEcuSimOptions());
    QString Device() const { return QString::fromStdString(Server.DevicePath()); }
    TEcuPtyServer Server;
};

// Options for a quick and healthy simulated ECU.
TEcuSimOptions QuickEcu();

// A worker thread with short time-outs whose results are collected on this thread.
class TWorkerRun {
public:
    explicit TWorkerRun(const QString& Device);
    ~TWorkerRun();

    TObjDiagnosticThread& Thread() { return *Worker; }
    void Start() { Worker->start(); }
    // Ends the worker the way the controller does ("Стоп") and collects what follows.
    void StopAndFree();

    std::vector<int> Codes() const;
    int Count(int Status) const;
    // The first result with this status at or after position From; null when none.
    const TDiagnosticResult* Find(int Status, size_t From = 0) const;
    bool WaitFor(int Status, int Count, int TimeoutMs);

    std::vector<TDiagnosticResult> Results;

private:
    std::unique_ptr<TObjDiagnosticThread> Worker;
    std::unique_ptr<QObject> Context;
};

// Codes as text for failure messages: "61 31 30 ...".
std::string CodesText(const std::vector<int>& Codes);
