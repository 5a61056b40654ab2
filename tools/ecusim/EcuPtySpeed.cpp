#include "EcuPtySpeed.h"

// termios2 carries any speed; this header cannot be mixed with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

int32_t PtyLineSpeed(int MasterFd) {
    struct termios2 t {};
    if (ioctl(MasterFd, TCGETS2, &t) != 0) return 0;
    return static_cast<int32_t>(t.c_ospeed);
}
