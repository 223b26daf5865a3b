#include "jsonoutput.h"

#include "textoutput.h"

#include <QJsonDocument>

namespace JsonOutput {

void print(const QJsonObject &object)
{
    TextOutput::outLine(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

} // namespace JsonOutput
