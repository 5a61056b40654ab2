#include "UComPortDriver.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
// termios2 carries any speed as a number; <termios.h> must stay out of this file, its struct
// of the same name clashes with the kernel's.
#include <asm/termbits.h>
#include <cerrno>
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

int32_t DriverLineSpeed(intptr_t Handle) {
#ifdef Q_OS_LINUX
    termios2 t{};
    if (Handle < 0 || ::ioctl(static_cast<int>(Handle), TCGETS2, &t) != 0) return 0;
    return static_cast<int32_t>(t.c_ospeed);
#else
    Q_UNUSED(Handle);
    return 0;
#endif
}

IComPort::TLowLatency DriverLowLatency(intptr_t Handle, QString* Reason) {
    using L = IComPort::TLowLatency;
#ifdef Q_OS_LINUX
    const int fd = static_cast<int>(Handle);
    serial_struct s{};
    if (fd < 0) return L::NotOffered;
    if (::ioctl(fd, TIOCGSERIAL, &s) != 0) {
        // Pseudo-terminals and other non-serial devices have no such settings at all.
        if (errno == ENOTTY || errno == EINVAL) return L::NotOffered;
        if (Reason) *Reason = qt_error_string(errno);
        return L::Refused;
    }
    if (s.flags & ASYNC_LOW_LATENCY) return L::On;
    s.flags |= ASYNC_LOW_LATENCY;
    if (::ioctl(fd, TIOCSSERIAL, &s) != 0) {
        if (Reason) *Reason = qt_error_string(errno);
        return L::Refused;
    }
    // Some drivers take the request and ignore the flag: only what they report back counts.
    serial_struct back{};
    if (::ioctl(fd, TIOCGSERIAL, &back) != 0 || !(back.flags & ASYNC_LOW_LATENCY)) {
        if (Reason) *Reason = QStringLiteral("драйвер не сохранил режим");
        return L::Refused;
    }
    return L::On;
#else
    Q_UNUSED(Handle);
    Q_UNUSED(Reason);
    return L::NotOffered;
#endif
}
