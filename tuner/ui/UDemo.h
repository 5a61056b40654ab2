#pragma once

#include <QString>
#include <cstdint>
#include <memory>

// Demo mode: a simulated ECU on a pseudo-terminal inside the process, on a road-like drive
// that teaches a hundred points within a few minutes, the image of the firmware it runs on,
// for the tuner to import, and a wideband controller reading its exhaust on a second one.
class TDemoEcu {
public:
    TDemoEcu();
    ~TDemoEcu();
    // Writes the firmware image into Folder (once: an equal file stays) and starts the
    // simulator on the drive Seed chooses; false with the reason when this platform or
    // machine cannot.
    // Pulls: the drive begins with a mountain pass near full throttle.
    bool Start(const QString& Folder, uint32_t Seed, bool Pulls = false, QString* Error = nullptr);
    QString Device() const;
    // The simulated wideband controller's device beside the ECU's; empty when it did not start.
    QString WidebandDevice() const;
    // The image written by Start.
    QString FirmwarePath() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};

// The program folder of demo mode, apart from the user's own: settings, sessions and logs of
// a real car are never touched by a demo.
QString DemoProgramFolder();
