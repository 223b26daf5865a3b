// A POSIX-only header in tool code: the Windows portability check must refuse it.
#include <termios.h>

int lineSpeed(const termios &settings)
{
    return int(cfgetospeed(&settings));
}
