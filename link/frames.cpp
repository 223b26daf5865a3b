/*
 * Builds the byte frames sent to the module and reads hexadecimal box text as numbers. Each frame
 * comes from one helper that puts the start byte and command character before the argument bytes,
 * with multi-byte values split most significant byte first.
 */
#include "link/frames.h"

namespace Link {

namespace {
constexpr char FrameStart = '*';
constexpr char BootDevice = char(0x88);
constexpr char SaveMarker = char(0x80);

QByteArray frame(char command, std::initializer_list<char> arguments = {})
{
    QByteArray bytes;
    bytes.reserve(2 + int(arguments.size()));
    bytes.append(FrameStart);
    bytes.append(command);
    for (char argument : arguments)
        bytes.append(argument);
    return bytes;
}

char high(quint16 v) { return char(v >> 8); }
char low(quint16 v) { return char(v & 0xFF); }
} // namespace

QByteArray ProbeCommand() { return frame('?'); }
QByteArray ResetCommand() { return frame('#'); }

QByteArray ReadCommand(quint8 controller, quint8 specialFunction, quint16 address)
{
    return frame('R', {char(controller), char(specialFunction), high(address), low(address), 0});
}

QByteArray WriteCommand(quint8 controller, quint8 specialFunction, quint16 address, quint32 word)
{
    return frame('W', {char(controller), char(specialFunction), high(address), low(address),
                       char((word >> 16) & 0xFF), char((word >> 8) & 0xFF), char(word & 0xFF)});
}

QByteArray SaveCommand(quint8 controller)
{
    // The save frame is a write frame whose special-function byte is the save marker, with address
    // and word all zero.
    return frame('W', {char(controller), SaveMarker, 0, 0, 0, 0, 0});
}

QByteArray BootModeCommand() { return frame('U'); }
QByteArray NormalModeCommand() { return frame('B'); }
QByteArray LoadBeginCommand() { return frame('x', {BootDevice, 0, 0}); }

QByteArray LoadWordCommand(qint32 value)
{
    // The mask keeps the low 24 bits, so -1 is sent as FF FF FF.
    const quint32 word = quint32(value) & 0xFFFFFF;
    return frame('y', {char(word >> 16), char((word >> 8) & 0xFF), char(word & 0xFF)});
}

QByteArray LoadEndCommand() { return frame('z'); }
QByteArray BootReadCommand() { return frame('R', {BootDevice, 0, 0, 0}); }

quint32 hexTextValue(QStringView text)
{
    quint64 value = 0;
    for (QChar c : text) {
        if (c == u' ')
            continue;
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else
            break;
        value = value * 16 + quint64(digit);
        // Checking after each digit pins the result at 0xFFFFFFFF before the 64-bit sum can wrap.
        // For example, "1 A" gives 26, and "12G3" stops at G and gives 18.
        if (value > 0xFFFFFFFFull)
            return 0xFFFFFFFFu;
    }
    return quint32(value);
}

} // namespace Link
