#pragma once

#include <QString>

class Cancellation;
class ConfigReader;
class ModuleConnection;
class RegisterOperations;
class ScriptInterpreter;
struct ScriptRun;
class Workbench;
struct WindowState;

// Manufacturing test mode: a one-button station. Each press of LOAD Module finds the
// module just connected, loads the chosen configuration file into it, validates it
// and shows OK or FAIL on the banner. A load fails closed: anything that keeps the
// module from proving its configuration ends with FAIL.
class ManufacturingTest
{
public:
    ManufacturingTest(Workbench &bench, WindowState &state, ModuleConnection &connection,
                      ConfigReader &reader, RegisterOperations &operations,
                      ScriptInterpreter &interpreter, const Cancellation &run)
        : m_bench(bench), m_state(state), m_connection(connection), m_reader(reader),
          m_operations(operations), m_interpreter(interpreter), m_run(run)
    {}

    // The status banner's states, with the codes they have always had.
    enum class BannerState { Ready = 1, Test = 2, Ok = 3, Fail = 4 };

    // The Manufacturing Test command: choose the file, then enter test mode.
    void chooseFile();
    void EnterTestMode(const QString &path);
    // Enables the load button, then sets the banner for the state (a value outside the
    // four leaves the banner as it is).
    void ErrorBlock(BannerState state);
    // The load button.
    void loadModule();

private:
    void appendLine(const QString &line);
    // Scan, read, reset, run; false when the run ended before its verdict.
    bool runLoad(ScriptRun &run);

    Workbench &m_bench;
    WindowState &m_state;
    ModuleConnection &m_connection;
    ConfigReader &m_reader;
    RegisterOperations &m_operations;
    ScriptInterpreter &m_interpreter;
    const Cancellation &m_run;
};
