#include "tessel/core/scriptinterpreter.h"

#include "link/cancellation.h"
#include "tessel/core/registerdisplay.h"
#include "tessel/core/registeroperations.h"
#include "tessel/core/resultlog.h"
#include "tessel/core/runjournal.h"
#include "tessel/core/scriptlines.h"
#include "tessel/core/texts.h"

namespace Tessel {

ScriptResult ScriptInterpreter::ExecuteScript(const QString &text)
{
    // A byte-order mark pasted or dropped in front of the script is no part of its first
    // line.
    const QStringView script =
        text.startsWith(QChar(0xFEFF)) ? QStringView(text).mid(1) : QStringView(text);
    RunJournal &journal = m_operations.journal();
    int number = 0;
    // The script is this one copy, taken when the run began: typing into the command box
    // during the run's waits does not change the lines being run.
    const int maximum = int(script.count(u'\n')) + 1;
    m_display.setProgressVisible(true);
    m_display.setProgressValue(0);
    m_display.setProgressMaximum(maximum);

    forEachScriptLine(script, [&](QStringView line) {
        // Only a line that ends with a line feed moves the bar, before its action.
        if (line.back() == u'\n')
            advanceProgress();
        journal.setLine(++number);
        runLine(line, maximum, journal);
        return !m_run.isCancelled();
    });
    journal.setLine(0);
    m_display.setProgressVisible(false);
    return journal.result(m_run.isCancelled());
}

void ScriptInterpreter::advanceProgress()
{
    // After a save line the hidden bar advances from 40 against 80; it stops at its
    // maximum rather than running past it.
    const int value = m_display.progress().value + 1;
    m_display.setProgressValue(qMin(value, m_display.progress().maximum));
}

void ScriptInterpreter::runLine(QStringView line, int progressMaximum, RunJournal &journal)
{
    switch (scriptCommand(line)) {
    case ScriptCommand::SetController:
        m_operations.GoSetController(line);
        break;
    case ScriptCommand::SetSpecialFunction:
        m_operations.GoSetSFR(line);
        break;
    case ScriptCommand::Read:
        m_operations.GoReadModule(line);
        break;
    case ScriptCommand::Validate:
        if (m_operations.ValidateRegister(line))
            journal.lineDone();
        break;
    case ScriptCommand::Write:
        switch (m_operations.GoWriteModule(line)) {
        case RegisterOperations::WriteOutcome::Written:
            journal.lineDone();
            break;
        case RegisterOperations::WriteOutcome::NotSent:
            journal.writeNotSent();
            break;
        case RegisterOperations::WriteOutcome::Refused:
            break;
        }
        break;
    case ScriptCommand::Reset:
        appendResultLine(m_display, Texts::ResettingModule);
        m_operations.GoResetModule();
        // The reset used the bar for its own steps; it counts the remaining lines anew.
        m_display.setProgressMaximum(progressMaximum);
        m_display.setProgressVisible(true);
        break;
    case ScriptCommand::Save:
        appendResultLine(m_display, Texts::SavingToEeprom);
        m_operations.GoSaveSettings();
        break;
    case ScriptCommand::Comment: {
        QString comment;
        comment.reserve(line.size() + 1);
        m_display.appendLog(comment.append(line).append(u'\r'));
        break;
    }
    case ScriptCommand::Sku:   // the SKU line is for the configuration file, not the module
    case ScriptCommand::Blank: // a blank-led line is passed over, whatever follows the blank
        break;
    case ScriptCommand::Unrecognised: {
        QString unrecognised;
        unrecognised.reserve(line.size() + Texts::Unrecognised.size() + 2);
        unrecognised.append(line.chopped(1)).append(Texts::Unrecognised).append(Texts::LineEnd);
        m_display.appendLog(unrecognised);
        m_display.setProgressVisible(false);
        // An empty line is marked too, but holds nothing that could have been meant for
        // the module: it changes no outcome.
        if (!line.trimmed().isEmpty()) {
            journal.unrecognised();
            journal.reject(QStringLiteral("the line is not understood"));
        }
        break;
    }
    }
}

} // namespace Tessel
