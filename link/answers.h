#pragma once

#include <QString>

namespace Link {

class SerialPort;

// Readers of the module's answers. Each is called right after its frame was written and
// waits (processing window events) until the answer is complete or its window closes,
// or the port's run is cancelled (then there is no answer).

// A register read: 3 bytes within the window (0.6 s for R and V, 0.06 s in a dump).
// Returns the value as six upper-case hexadecimal digits, two per byte in the order
// received, or an empty text when fewer than 3 bytes came. Bytes after the third are
// read and thrown away; bytes that came too few stay for the next discard read.
QString readRegisterAnswer(SerialPort &port, double windowSeconds);

// A word read back from the boot loader: 3 bytes within 1 s, most significant first,
// as 0 to 16777215; -1 when they did not come (at once when the device has gone).
// Anything after the third byte stays.
qint32 readWordAnswer(SerialPort &port, double windowSeconds = 1.0);

// The boot loader's ready answer: "go" (lower case, anywhere in the text) within 1 s.
// Takes one character at a time, so whatever follows the "go" stays pending; chatter
// before it costs the same for every character and never stretches the window.
bool readReadyAnswer(SerialPort &port, double windowSeconds = 1.0);

// Formats three answer bytes as six upper-case hexadecimal digits.
QString registerValueText(const QByteArray &threeBytes);

} // namespace Link
