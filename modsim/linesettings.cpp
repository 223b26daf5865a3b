/*
 * Turns a terminal's termios settings into a LineFormat. Each helper reads one field of c_cflag
 * (or the output speed), and lineFormatOf joins them into baud, parity letter, data bits and stop
 * bits.
 */
#include "modsim/linesettings.h"

namespace Modsim {

namespace {

// Linear search over the known speed codes; a code missing from the table gives 0, the same as B0.
long baudOf(speed_t speed)
{
    struct Rate
    {
        speed_t code;
        long baud;
    };
    static constexpr Rate rates[] = {
        {B0, 0},           {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},
        {B150, 150},       {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},
        {B1800, 1800},     {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},
        {B38400, 38400},   {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
        {B921600, 921600},
    };
    for (const Rate &rate : rates) {
        if (rate.code == speed)
            return rate.baud;
    }
    return 0;
}

char parityOf(const termios &settings)
{
    // Without PARENB the answer is 'n', whatever PARODD says.
    if (!(settings.c_cflag & PARENB))
        return 'n';
#ifdef CMSPAR
    // Mark or space parity, only where the platform defines CMSPAR: PARODD set gives 'm', clear
    // gives 's'.
    if (settings.c_cflag & CMSPAR)
        return (settings.c_cflag & PARODD) ? 'm' : 's';
#endif
    return (settings.c_cflag & PARODD) ? 'o' : 'e';
}

int dataBitsOf(const termios &settings)
{
    switch (settings.c_cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    // Covers CS8 as well.
    default:
        return 8;
    }
}

} // namespace

LineFormat lineFormatOf(const termios &settings)
{
    // Only the output speed is read; CSTOPB means 2 stop bits, otherwise 1.
    return {baudOf(cfgetospeed(&settings)), parityOf(settings), dataBitsOf(settings),
            (settings.c_cflag & CSTOPB) ? 2 : 1};
}

} // namespace Modsim
