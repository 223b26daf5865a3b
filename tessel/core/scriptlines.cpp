/*
 * Reads what a script line asks for from its first character alone, case-insensitive for letters,
 * and strips a line of its control characters; the two are used apart.
 */
#include "tessel/core/scriptlines.h"

namespace Tessel {

ScriptCommand scriptCommand(QStringView line)
{
    // An empty view has no first character, so it is refused here before front() is read.
    if (line.isEmpty())
        return ScriptCommand::Unrecognised;
    switch (line.front().unicode()) {
    case u'C':
    case u'c':
        return ScriptCommand::SetController;
    case u'S':
    case u's':
        return ScriptCommand::SetSpecialFunction;
    case u'R':
    case u'r':
        return ScriptCommand::Read;
    case u'V':
    case u'v':
        return ScriptCommand::Validate;
    case u'W':
    case u'w':
        return ScriptCommand::Write;
    case u'#':
        return ScriptCommand::Reset;
    case u'~':
        return ScriptCommand::Save;
    case u'*':
        return ScriptCommand::Comment;
    case u'$':
        return ScriptCommand::Sku;
    // Only a space makes a line Blank; a leading tab falls to Unrecognised.
    case u' ':
        return ScriptCommand::Blank;
    default:
        return ScriptCommand::Unrecognised;
    }
}

QString withoutControlCharacters(QStringView line)
{
    QString clean;
    clean.reserve(line.size());
    for (const QChar c : line) {
        // Keeps code 32 and up, so "W 0001, 05\r\n" becomes "W 0001, 05".
        if (c.unicode() >= 32)
            clean.append(c);
    }
    return clean;
}

} // namespace Tessel
