#pragma once

#include <QString>
#include <memory>

class TObjSettings;

// Demo mode: a simulated ECU on a pseudo-terminal inside the process, driven through a
// drive cycle quickly enough to visit many points within a minute.
class TDemoEcu {
public:
    TDemoEcu();
    ~TDemoEcu();
    // Starts the simulator; false with the reason when this platform or machine cannot.
    bool Start(QString& Error);
    QString Device() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};

// The program folder of demo mode, apart from the user's own: settings, sessions and logs of
// a real car are never touched by a demo.
QString DemoProgramFolder();
