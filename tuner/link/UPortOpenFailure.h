#pragma once

#include <QString>

// Why a serial device would not open.
struct TPortOpenFailure {
    enum class TKind {
        NotFound,       // no such device (unplugged, or a wrong path)
        Permission,     // the user may not read and write it
        Busy,           // another program holds it
        Directory,      // the path names a folder
        NotADevice,     // the path names a plain file or something else that is no terminal
        NotASerialPort, // a device, but no terminal (/dev/null)
        Other,          // the system's own message tells
    };
    TKind Kind = TKind::Other;
    // Permission: the group that owns the device, when members of that group may use it.
    QString Group;
    // Permission: the user is listed in that group, but this login began before that.
    bool GroupNotYetActive = false;
    // The system's own message.
    QString SystemMessage;
};

// The reason in words the user can act on, to follow the fixed open-error text.
QString PortOpenReason(const TPortOpenFailure& Failure);

// Finds out why Device would not open, from what is at its path and the error the serial
// port reported (its kind and the system's message).
TPortOpenFailure DiagnoseOpenFailure(const QString& Device, bool DeniedOrBusy, bool NotFound,
                                     const QString& SystemMessage);
