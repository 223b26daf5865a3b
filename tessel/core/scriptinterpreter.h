#pragma once

#include "tessel/core/runresult.h"

#include <QString>
#include <QStringView>

namespace Link {
class Cancellation;
}

namespace Tessel {

class RegisterDisplay;
class RegisterOperations;
class RunJournal;

// Runs a script (the command box's, as EXECUTE hands it over) line by line, each line by its first
// character, with the progress bar counting the lines. A failing line reports itself and the run
// goes on; only the end of the run stops it early. The journal of the operations keeps
// account of each line by its number; the result is the journal's since it last began.
class ScriptInterpreter
{
public:
    ScriptInterpreter(RegisterDisplay &display, RegisterOperations &operations,
                      const Link::Cancellation &run)
        : m_display(display), m_operations(operations), m_run(run)
    {}

    ScriptResult ExecuteScript(const QString &script);

private:
    // Carries out one line, its line end included.
    void runLine(QStringView line, int progressMaximum, RunJournal &journal);
    void advanceProgress();

    RegisterDisplay &m_display;
    RegisterOperations &m_operations;
    const Link::Cancellation &m_run;
};

} // namespace Tessel
