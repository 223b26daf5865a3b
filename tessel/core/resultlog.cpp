#include "tessel/core/resultlog.h"

#include "tessel/core/texts.h"
#include "tessel/core/workbench.h"

void appendResultLine(Workbench &bench, const QString &line)
{
    QString text;
    text.reserve(line.size() + 2);
    text.append(line).append(Texts::LineEnd);
    bench.appendResultText(text);
}

QString markerLine(QStringView rejected)
{
    QString text;
    text.reserve(rejected.size() + Texts::Marker.size() + 2);
    return text.append(rejected).append(Texts::Marker).append(Texts::LineEnd);
}

void rejectOperand(Workbench &bench, const QString &message, QStringView rejected)
{
    bench.showMessage(message);
    bench.appendResultText(markerLine(rejected));
}

void rejectCommand(Workbench &bench, const QString &message, QStringView rejected)
{
    bench.showMessage(message);
    bench.appendResultText(Texts::LineEnd);
    bench.appendResultText(markerLine(rejected));
}
