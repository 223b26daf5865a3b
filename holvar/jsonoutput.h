#pragma once

#include <QJsonArray>
#include <QJsonObject>

// --json: one JSON object on standard output, on one line, instead of the lines.
namespace Holvar::JsonOutput {
void print(const QJsonObject &object);
} // namespace Holvar::JsonOutput
