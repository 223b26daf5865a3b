/*
 * Serializes the object as compact JSON and hands it to the text output as a single UTF-8 line.
 */
#include "holvar/jsonoutput.h"

#include "holvar/textoutput.h"

#include <QJsonDocument>

namespace Holvar::JsonOutput {

void print(const QJsonObject &object)
{
    TextOutput::outJsonLine(
        QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

} // namespace Holvar::JsonOutput
