#include "UPortOpenFailure.h"

#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>
#endif

QString PortOpenReason(const TPortOpenFailure& Failure) {
    using K = TPortOpenFailure::TKind;
    switch (Failure.Kind) {
    case K::NotFound:
        return QStringLiteral("устройство не найдено; подключён ли адаптер?");
    case K::Permission:
        if (Failure.Group.isEmpty())
            return QStringLiteral("нет прав на чтение и запись устройства");
        if (Failure.GroupNotYetActive)
            return QStringLiteral("нет доступа: вы уже в группе ") + Failure.Group +
                   QStringLiteral(", но это действует только после нового входа в систему");
        return QStringLiteral("нет доступа: устройство принадлежит группе ") + Failure.Group +
               QStringLiteral("; выполните «sudo usermod -aG ") + Failure.Group +
               QStringLiteral(" $USER» и войдите в систему заново");
    case K::Busy:
        return QStringLiteral("порт занят другой программой, например ModemManager; закройте её");
    case K::Directory:
        return QStringLiteral("это папка, а не последовательный порт");
    case K::NotADevice:
        return QStringLiteral("это файл, а не последовательный порт");
    case K::NotASerialPort:
        return QStringLiteral("это устройство, но не последовательный порт");
    case K::Other:
        break;
    }
    return Failure.SystemMessage;
}

#ifdef Q_OS_UNIX
namespace {
// Whether this process, or the user at the next login, belongs to the group.
void GroupMembership(gid_t Group, bool& Now, bool& Listed) {
    Now = getegid() == Group;
    const int n = getgroups(0, nullptr);
    if (n > 0) {
        std::vector<gid_t> groups(static_cast<size_t>(n));
        if (getgroups(n, groups.data()) == n)
            for (gid_t g : groups)
                Now = Now || g == Group;
    }
    Listed = false;
    const passwd* user = getpwuid(getuid());
    const group* g = getgrgid(Group);
    if (!user || !g) return;
    Listed = user->pw_gid == Group;
    for (char** member = g->gr_mem; member && *member && !Listed; ++member)
        Listed = qstrcmp(*member, user->pw_name) == 0;
}
} // namespace
#endif

TPortOpenFailure DiagnoseOpenFailure(const QString& Device, bool DeniedOrBusy, bool NotFound,
                                     const QString& SystemMessage) {
    TPortOpenFailure f;
    f.SystemMessage = SystemMessage;
    using K = TPortOpenFailure::TKind;
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(Device);
    struct stat st {};
    if (Device.isEmpty() || ::stat(path.constData(), &st) != 0) {
        // A dangling link of /dev/serial/by-id/ and a path that never existed alike.
        f.Kind = errno == EACCES ? K::Permission : K::NotFound;
        return f;
    }
    if (S_ISDIR(st.st_mode)) {
        f.Kind = K::Directory;
        return f;
    }
    if (!S_ISCHR(st.st_mode)) {
        f.Kind = K::NotADevice;
        return f;
    }
    if (::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES) {
        f.Kind = K::Permission;
        if ((st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) {
            if (const group* g = getgrgid(st.st_gid)) f.Group = QString::fromLocal8Bit(g->gr_name);
            bool now = false, listed = false;
            GroupMembership(st.st_gid, now, listed);
            f.GroupNotYetActive = listed && !now;
        }
        return f;
    }
    // The device may be used: what kept it shut is another holder (the device is busy or
    // another program holds its lock file).
    if (DeniedOrBusy) {
        f.Kind = K::Busy;
        return f;
    }
    // The port's settings are refused: the device is no terminal.
    if (SystemMessage == qt_error_string(ENOTTY)) {
        f.Kind = K::NotASerialPort;
        return f;
    }
#else
    if (DeniedOrBusy) {
        f.Kind = K::Busy; // Windows opens ports for one program only
        return f;
    }
#endif
    f.Kind = NotFound ? K::NotFound : K::Other;
    return f;
}
