#include "EcuPty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

bool OpenRawPty(int& Master, int& Slave, std::string& Path, std::string* Error) {
    auto fail = [&](const char* what) {
        if (Error) *Error = std::string(what) + ": " + std::strerror(errno);
        if (Master >= 0) ::close(Master);
        if (Slave >= 0) ::close(Slave);
        Master = Slave = -1;
        return false;
    };
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    if (Master < 0) return fail("posix_openpt");
    if (grantpt(Master) != 0 || unlockpt(Master) != 0) return fail("grantpt/unlockpt");
    char name[128] = {};
    if (ptsname_r(Master, name, sizeof name) != 0) return fail("ptsname");
    Path = name;
    Slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (Slave < 0) return fail("open slave");
    termios raw{};
    if (tcgetattr(Slave, &raw) != 0) return fail("tcgetattr");
    cfmakeraw(&raw);
    cfsetspeed(&raw, B9600);
    if (tcsetattr(Slave, TCSANOW, &raw) != 0) return fail("tcsetattr");
    if (fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK) != 0) return fail("fcntl");
    return true;
}
