#pragma once

#include <QStringView>

class Cancellation;
class RegisterOperations;
class Workbench;

// What a run did with the module, for a verdict that only passes what was done.
struct ScriptRun
{
    int registerLinesDone = 0; // W lines written, V lines whose value read back equal
    int writesNotSent = 0;     // W lines that found the port closed or lost the device
    int unrecognisedLines = 0; // lines marked " <--- ??? "
};

// Runs the script in the command box line by line, each line by its first character,
// with the progress bar counting the lines. A failing line reports itself and the run
// goes on; only the end of the run stops it early.
class ScriptInterpreter
{
public:
    ScriptInterpreter(Workbench &bench, RegisterOperations &operations, const Cancellation &run)
        : m_bench(bench), m_operations(operations), m_run(run)
    {}

    ScriptRun ExecuteScript();

private:
    // Carries out one line, its line end included.
    void runLine(QStringView line, int progressMaximum, ScriptRun &run);
    void advanceProgress();

    Workbench &m_bench;
    RegisterOperations &m_operations;
    const Cancellation &m_run;
};
