#pragma once

#include <QString>
#include <QStringView>

namespace Tessel {

class RegisterDisplay;

// Lines of the result box. Every logged line ends with a carriage return and a line feed.

// Appends the line and a line end.
void appendResultLine(RegisterDisplay &display, const QString &line);

// The marker line that points at a rejected command: the text exactly as received
// (its own line end included, so the marker then stands alone on the next line),
// " <------- " and a line end.
QString markerLine(QStringView rejected);

// A rejected operand: the modal message, then, once it is closed, the marker line.
void rejectOperand(RegisterDisplay &display, const QString &message, QStringView rejected);

// A rejected register operation: the modal message, an empty line, the marker line.
void rejectCommand(RegisterDisplay &display, const QString &message, QStringView rejected);

} // namespace Tessel
