#pragma once

#include <QString>
#include <QStringView>

namespace Tessel {

// Cuts a script into lines the way the interpreter, the configuration writer and the
// validation generator read it: each line runs up to and including a line feed, the
// last one to the end of the text. The lines are views: the script is never copied. An empty script
// has no lines. The visitor returns false to stop.
template <typename Visitor> void forEachScriptLine(QStringView script, Visitor &&visit)
{
    qsizetype start = 0;
    while (start < script.size()) {
        const qsizetype lineFeed = script.indexOf(u'\n', start);
        const qsizetype end = lineFeed < 0 ? script.size() : lineFeed + 1;
        if (!visit(script.mid(start, end - start)))
            return;
        start = end;
    }
}

// What a script line asks for, read from its first character: C, S, R, V and W in either
// case, "#" reset, "~" save to EEPROM, "*" comment, "$" SKU line, a blank for a line that
// is passed over. Any other first character, and an empty line, is Unrecognised.
enum class ScriptCommand {
    SetController,
    SetSpecialFunction,
    Read,
    Validate,
    Write,
    Reset,
    Save,
    Comment,
    Sku,
    Blank,
    Unrecognised,
};
ScriptCommand scriptCommand(QStringView line);

// The line with every character below code 32 removed (its CR and LF, tabs and any
// other control character); the others keep their order.
QString withoutControlCharacters(QStringView line);

} // namespace Tessel
