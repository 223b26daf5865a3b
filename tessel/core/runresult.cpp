/*
 * Turns a register check into the station record's form, with its outcome given as lower-case
 * text.
 */
#include "tessel/core/runresult.h"

namespace Tessel {

QString outcomeText(RegisterCheck::Outcome outcome)
{
    switch (outcome) {
    case RegisterCheck::Outcome::Written:
        return QStringLiteral("written");
    case RegisterCheck::Outcome::Pass:
        return QStringLiteral("pass");
    case RegisterCheck::Outcome::Fail:
        return QStringLiteral("fail");
    case RegisterCheck::Outcome::Read:
        return QStringLiteral("read");
    case RegisterCheck::Outcome::NoReply:
        return QStringLiteral("no reply");
    case RegisterCheck::Outcome::Error:
        // Error falls through to the shared return, which also covers any value not listed.
        break;
    }
    return QStringLiteral("error");
}

Records::Check RegisterCheck::toRecord() const
{
    // A check with no reply is recorded with an empty read value.
    return {QString(command),    context, address, expected, read.value_or(QString()),
            outcomeText(outcome)};
}

} // namespace Tessel
