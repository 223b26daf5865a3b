#pragma once

#include "records/runobserver.h"
#include "tessel/core/runresult.h"

#include <QString>
#include <functional>
#include <optional>

namespace Link {
class Cancellation;
}

namespace Tessel {

class ConfigReader;
class ModuleConnection;
class RegisterDisplay;
class RegisterOperations;
class ScriptInterpreter;
struct WindowState;

// Manufacturing test mode: a one-button station. Each press of LOAD Module finds the
// module just connected, loads the chosen configuration file into it, validates it
// and shows OK or FAIL on the banner. A load fails closed: anything that keeps the
// module from proving its configuration ends with FAIL.
class ManufacturingTest
{
public:
    ManufacturingTest(RegisterDisplay &display, WindowState &state, ModuleConnection &connection,
                      ConfigReader &reader, RegisterOperations &operations,
                      ScriptInterpreter &interpreter, const Link::Cancellation &run,
                      Records::RunObserver &observer = Records::RunObserver::none())
        : m_display(display), m_state(state), m_connection(connection), m_reader(reader),
          m_operations(operations), m_interpreter(interpreter), m_run(run), m_observer(observer)
    {}

    // The status banner's states, with the codes they have always had.
    enum class BannerState { Ready = 1, Test = 2, Ok = 3, Fail = 4 };

    // The Manufacturing Test command: choose the file, then enter test mode.
    void chooseFile();
    void EnterTestMode(const QString &path);
    // Enables the load button, then sets the banner for the state (a value outside the
    // four leaves the banner as it is).
    void ErrorBlock(BannerState state);
    // The load button; what the load did.
    LoadResult loadModule();
    // The configuration's bytes, read once, for every load in place of reading the file;
    // none: each load reads the file afresh.
    void setConfigurationBytes(const std::optional<QByteArray> &bytes)
    {
        m_configurationBytes = bytes;
    }

    // Says that a load's station record could not be stored; a message box until set.
    void setRecordNotStoredHandler(std::function<void(const QString &why)> handler)
    {
        m_recordNotStored = std::move(handler);
    }

private:
    // The load as the operator sees it: banner, log and verdict.
    void loadAndJudge();
    // Tells the observer how the load ended; says so when its account could not be kept.
    void reportLoadEnd();
    void appendLine(const QString &line);
    // Tells the observer the SKU of the configuration's "$" line, if it has one.
    void reportSku(const QString &script);
    // Scan, read, reset, run; false when the load stopped before the end of its script.
    bool runLoad();
    // The load stopped before its script ran: the banner, then the line that says why.
    bool stopped(const QString &line, const QString &error);
    // The banner for the load's verdict: OK for a pass, FAIL for anything else.
    void showVerdict();
    // The result box's lines that say why a load that ran its script did not pass.
    void explainFailure();

    RegisterDisplay &m_display;
    WindowState &m_state;
    ModuleConnection &m_connection;
    ConfigReader &m_reader;
    RegisterOperations &m_operations;
    ScriptInterpreter &m_interpreter;
    const Link::Cancellation &m_run;
    Records::RunObserver &m_observer;
    LoadResult m_result; // the load in progress
    std::optional<QByteArray> m_configurationBytes;
    std::function<void(const QString &why)> m_recordNotStored;
};

} // namespace Tessel
