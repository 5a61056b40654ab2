#pragma once

#include <QString>

// A session's two files: its base path and these endings.
inline QString SessionConfigExt() {
    return QStringLiteral(".ini.sess");
}
inline QString SessionLogExt() {
    return QStringLiteral(".log.sess");
}

// The section and table keys of a session's configuration file (base + ".ini.sess"); the
// tables follow the firmware's storage order, throttle index first.
inline QString SessionSection() {
    return QStringLiteral("CtpProg");
}
inline QString SessionBcnKey(int Dros, int Rpm) {
    return QStringLiteral("ValueBCN.%1.%2").arg(Dros).arg(Rpm);
}
inline QString SessionPcnKey(int Dros, int Rpm) {
    return QStringLiteral("ValuePCN.%1.%2").arg(Dros).arg(Rpm);
}
