/*
 * Checks a script without touching the module. Each line is classified, its hex fields are
 * normalised, and problems and over-wide fields are collected into a ScriptCheck. The Checker
 * carries the controller and special-function boxes from line to line, so C and S lines change the
 * context that later R, W and V lines are checked against, as in a real run. checkScript numbers
 * the lines from 1 and feeds every line to the checker without stopping early.
 */
#include "tessel/core/scriptcheck.h"

#include "tessel/core/hexfields.h"
#include "tessel/core/registercontext.h"
#include "tessel/core/scriptlines.h"
#include "tessel/core/texts.h"

namespace Tessel {

namespace {

class Checker
{
public:
    Checker(const QString &controller, const QString &specialFunction)
        : m_controller(controller), m_specialFunction(specialFunction)
    {}

    void check(int line, QStringView text)
    {
        m_line = line;
        m_text = text.toString();
        // The line ends are stripped only from the copy kept for problem reports; the
        // classification still uses the original text.
        while (m_text.endsWith(u'\n') || m_text.endsWith(u'\r'))
            m_text.chop(1);
        switch (scriptCommand(text)) {
        case ScriptCommand::SetController:
            setBox(text, m_controller, QStringLiteral("controller"),
                   &RegisterContext::isAllowedController, Texts::InvalidCharController,
                   Texts::InvalidAddress);
            break;
        case ScriptCommand::SetSpecialFunction:
            setBox(text, m_specialFunction, QStringLiteral("special function"),
                   &RegisterContext::isAllowedSfr, Texts::InvalidCharSfr,
                   Texts::InvalidSpecialFunction);
            break;
        case ScriptCommand::Read: {
            // An address that normalises to empty is refused with the invalid-character message,
            // and its context is not checked.
            const QString address = NormalizeHex(StripCommandLetter(text));
            if (address.isEmpty())
                return refuse(Texts::InvalidCharRegisterValue);
            // Only addresses longer than four digits are reported. Five digits, for example, are
            // listed together with their fixed-width form.
            wide(QStringLiteral("register"), address, 4);
            // The return value is ignored, because contextHolds records its own problem.
            contextHolds();
            break;
        }
        case ScriptCommand::Write:
        case ScriptCommand::Validate:
            operand(text);
            break;
        case ScriptCommand::Unrecognised:
            // An empty line is marked when it runs, but holds nothing meant for the module.
            if (!text.trimmed().isEmpty())
                refuse(QStringLiteral("the line is not understood"));
            break;
        case ScriptCommand::Reset:
        case ScriptCommand::Save:
        case ScriptCommand::Comment:
        case ScriptCommand::Sku:
        case ScriptCommand::Blank:
            break;
        }
    }

    ScriptCheck result;

private:
    void refuse(const QString &reason)
    {
        // Every problem carries the line number, the trimmed reason and the line text without its
        // line end.
        result.problems.append({m_line, reason.trimmed(), m_text});
    }

    void wide(const QString &name, const QString &digits, int width)
    {
        // A field of exactly the given width, or shorter, is not reported.
        if (digits.size() > width)
            result.wideFields.append({m_line, name, digits, fixedWidthHex(digits, width)});
    }

    // A C or S line: the box takes the value whether or not it is allowed.
    void setBox(QStringView text, QString &box, const QString &name, bool (*isAllowed)(QStringView),
                QLatin1String invalidCharacter, QLatin1String notAllowed)
    {
        const QString value = NormalizeHex(StripCommandLetter(text));
        if (value.isEmpty())
            return refuse(invalidCharacter);
        wide(name, value, 2);
        // The box keeps the two-digit form, so later lines check against what a run would hold.
        box = fixedWidthHex(value, 2);
        if (!isAllowed(box))
            refuse(notAllowed);
    }

    // The context check of R, W and V lines, on the boxes as the lines before left them.
    bool contextHolds()
    {
        // Normalises the box in place and refuses it when it is empty or not allowed.
        const auto holds = [this](QString &box, bool (*isAllowed)(QStringView),
                                  QLatin1String invalidCharacter, QLatin1String notSelectable) {
            const QString value = NormalizeHex(box);
            if (value.isEmpty()) {
                refuse(invalidCharacter);
                return false;
            }
            box = fixedWidthHex(value, 2);
            if (!isAllowed(box)) {
                refuse(notSelectable);
                return false;
            }
            return true;
        };
        // Because of the short-circuit, the special-function box is checked only when the
        // controller holds. A line therefore reports at most one context problem.
        return holds(m_controller, &RegisterContext::isAllowedController,
                     Texts::InvalidCharController, Texts::InvalidControllerSelected) &&
               holds(m_specialFunction, &RegisterContext::isAllowedSfr, Texts::InvalidCharSfr,
                     Texts::InvalidSfrSelected);
    }

    void operand(QStringView text)
    {
        const qsizetype comma = text.indexOf(u',');
        // Without a comma, no field and no context is checked.
        if (comma < 0)
            return refuse(Texts::MissingComma);
        // The register comes from the text before the comma and the data from the text after it.
        const QString address = NormalizeHex(StripCommandLetter(text.left(comma)));
        if (address.isEmpty())
            return refuse(Texts::InvalidCharRegisterField);
        const QString data = NormalizeHex(text.mid(comma + 1));
        if (data.isEmpty())
            return refuse(Texts::InvalidCharDataField);
        wide(QStringLiteral("register"), address, 4);
        // Data may have up to six digits before it is reported as wide.
        wide(QStringLiteral("data"), data, 6);
        contextHolds();
    }

    QString m_controller;
    QString m_specialFunction;
    int m_line = 0;
    QString m_text;
};

} // namespace

ScriptCheck checkScript(QStringView script, const QString &controller,
                        const QString &specialFunction)
{
    Checker checker(controller, specialFunction);
    int line = 0;
    forEachScriptLine(script, [&](QStringView text) {
        // The counter is incremented before the call, so the first line is 1. Returning true keeps
        // the walk going to the last line.
        checker.check(++line, text);
        return true;
    });
    return checker.result;
}

} // namespace Tessel
