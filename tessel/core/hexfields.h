#pragma once

#include <QString>
#include <QStringView>

namespace Tessel {

// Typed text to canonical hexadecimal text. Register-level values travel as upper-case
// hex text of fixed width: controller and special function 2 digits, register address
// 4, register data 6; widened with zeros in front, narrowed by keeping the rightmost.

// Digits and letters A-F kept (a-f raised to upper case), blanks and control characters
// skipped; any other character makes the whole field invalid, which gives the empty text.
QString NormalizeHex(QStringView text);

// A command line without its command letter; empty for a line of one character or none.
QStringView StripCommandLetter(QStringView line);

// The rightmost width characters of zeros followed by hexText: the fixed-width field.
QString fixedWidthHex(QStringView hexText, int width);

// The rightmost width characters of text (all of it when shorter).
QStringView rightmost(QStringView text, int width);

} // namespace Tessel
