#pragma once

#include <QByteArray>
#include <QStringView>

namespace Link {

// The command frames the tools send to the module. Every frame is "*", one command
// character and up to seven argument bytes: no length, no checksum, no terminator.
// Register addresses are 16 bits and module words 24 bits, most significant byte first.

QByteArray ProbeCommand();
QByteArray ResetCommand();
// Register utility: read one register (7 bytes, the last always 0x00).
QByteArray ReadCommand(quint8 controller, quint8 specialFunction, quint16 address);
// Register utility: write one register (9 bytes).
QByteArray WriteCommand(quint8 controller, quint8 specialFunction, quint16 address, quint32 word);
// Register utility: save the registers to the module's EEPROM (9 bytes, 0x80 marks it).
QByteArray SaveCommand(quint8 controller);
QByteArray BootModeCommand();
QByteArray NormalModeCommand();
QByteArray LoadBeginCommand();
// The low 24 bits of the image value, two's complement for a negative one.
QByteArray LoadWordCommand(qint32 value);
QByteArray LoadEndCommand();
// Upgrade tool: ask the boot loader for "go" or for the next word (6 bytes).
QByteArray BootReadCommand();

// Reads hexadecimal text as a number the way frame bytes are made from the boxes:
// letters in either case, blanks skipped, reading stops at the first character that is
// not a hexadecimal digit, and a text with no leading digit gives 0. Saturates instead
// of overflowing on absurdly long texts.
quint32 hexTextValue(QStringView text);

// The identification text the module answers a probe with.
inline constexpr const char ModuleIdentification[] = "HLV";
// The boot loader's answer to a ready check once a load is complete.
inline constexpr const char BootLoaderReady[] = "go";

} // namespace Link
