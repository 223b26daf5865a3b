#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace Tessel {

// A whole script read before anything of it runs, as the interpreter and the register
// operations would take each line, with the register context each line would find: the
// lines they would refuse, and the fields longer than their width (they keep their
// rightmost digits). Nothing is shown and nothing is sent.
struct ScriptCheck
{
    struct Problem
    {
        int line = 0;   // 1 for the first
        QString reason; // the operator's message for it, blanks trimmed
        QString text;   // the line as written, without its line end
        bool operator==(const Problem &) const = default;
    };
    struct WideField
    {
        int line = 0;
        QString name;  // "register", "data", "controller", "special function"
        QString field; // the digits as written
        QString used;  // the rightmost digits that are used
        bool operator==(const WideField &) const = default;
    };
    QList<Problem> problems;
    QList<WideField> wideFields;
};

// controller, specialFunction: the context boxes when the script starts.
ScriptCheck checkScript(QStringView script, const QString &controller,
                        const QString &specialFunction);

} // namespace Tessel
