#pragma once

#include "tessel/core/runresult.h"

#include <QStringView>

class Cancellation;
class RegisterOperations;
class RunJournal;
class Workbench;

// Runs the script in the command box line by line, each line by its first character,
// with the progress bar counting the lines. A failing line reports itself and the run
// goes on; only the end of the run stops it early. The journal of the operations keeps
// account of each line by its number; the result is the journal's since it last began.
class ScriptInterpreter
{
public:
    ScriptInterpreter(Workbench &bench, RegisterOperations &operations, const Cancellation &run)
        : m_bench(bench), m_operations(operations), m_run(run)
    {}

    ScriptResult ExecuteScript();

private:
    // Carries out one line, its line end included.
    void runLine(QStringView line, int progressMaximum, RunJournal &journal);
    void advanceProgress();

    Workbench &m_bench;
    RegisterOperations &m_operations;
    const Cancellation &m_run;
};
