#pragma once

#include <QString>

namespace Link {
class SerialPort;
}

namespace Tessel {

class RegisterContext;
class RegisterDisplay;
class RunJournal;

// The Generate Configuration menu: scripts made for the engineer rather than typed.
class ScriptGenerators
{
public:
    ScriptGenerators(RegisterDisplay &display, Link::SerialPort &port, RegisterContext &context)
        : m_display(display), m_port(port), m_context(context)
    {}

    // Who keeps account of the dump's closed port and of each register read or not.
    void setJournal(RunJournal &journal) { m_journal = &journal; }

    // Read Module Registers: the command box becomes a script of W lines that would
    // write the module's registers 0000 to 013B back (a snapshot of its settings).
    void DumpModuleRegisters();
    // Generate Validation: one V line for every W line of the script, appended.
    void GenerateValidation(const QString &script);
    // Enter SKU Number: a "$" line with the operator's answer on top of the script.
    void EnterSkuNumber(const QString &script);

    static constexpr int HighestDumpAddress = 315;
    static constexpr double DumpReplyWindowSeconds = 0.06;
    static bool isSkippedInDump(int address);

private:
    // One register's read in the dump: its value, or empty when the module did not answer.
    struct DumpRead
    {
        int address;
        QString value;
    };

    void readRegistersIntoScript();
    void reportDumpRead(const DumpRead &read);

    RegisterDisplay &m_display;
    Link::SerialPort &m_port;
    RegisterContext &m_context;
    RunJournal *m_journal = nullptr;
};

} // namespace Tessel
