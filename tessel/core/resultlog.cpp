/*
 * Formats lines for the result log, each ending with Texts::LineEnd. A refusal is reported as a
 * message first, then a marker line in the log.
 */
#include "tessel/core/resultlog.h"

#include "tessel/core/registerdisplay.h"
#include "tessel/core/texts.h"

namespace Tessel {

void appendResultLine(RegisterDisplay &display, const QString &line)
{
    QString text;
    // The extra two characters leave room for the carriage return and line feed.
    text.reserve(line.size() + 2);
    text.append(line).append(Texts::LineEnd);
    display.appendLog(text);
}

QString markerLine(QStringView rejected)
{
    QString text;
    text.reserve(rejected.size() + Texts::Marker.size() + 2);
    return text.append(rejected).append(Texts::Marker).append(Texts::LineEnd);
}

void rejectOperand(RegisterDisplay &display, const QString &message, QStringView rejected)
{
    display.showMessage(message, MessageKind::Refused);
    display.appendLog(markerLine(rejected));
}

void rejectCommand(RegisterDisplay &display, const QString &message, QStringView rejected)
{
    display.showMessage(message, MessageKind::Refused);
    // The extra line end is what separates a refused command from the rejected text with an empty
    // line.
    display.appendLog(Texts::LineEnd);
    display.appendLog(markerLine(rejected));
}

} // namespace Tessel
