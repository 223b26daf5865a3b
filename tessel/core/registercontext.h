#pragma once

#include <QString>
#include <QStringView>

class RunJournal;
class Workbench;

// A W or V line's register-and-data operand as SplitField reads it. Each field holds its
// fixed-width hexadecimal text once it has been read; a field not reached stays empty.
struct RegisterOperand
{
    QString address; // four digits
    QString data;    // six digits
    // Both fields read and the register context accepted.
    bool valid = false;
};

// One of the two boxes that hold the register context: how the logic reads and writes
// it, the values the module accepts in it, and what the operator is told about it.
struct ContextBox
{
    QString (Workbench::*text)() const;
    void (Workbench::*setText)(const QString &);
    bool (*isAllowed)(QStringView);
    QLatin1String invalidCharacter; // the box or the C / S line holds no hexadecimal value
    QLatin1String notSelectable;    // the context check finds a value the module refuses
    QLatin1String notAllowed;       // a C / S line asks for a value the module refuses
    QLatin1String changed;          // a C / S line set the box, logged with its value
};

// The register context (controller address and special function) lives only as the
// text of the controller box and the special-function box. This class reads, checks and
// rewrites them, and splits the register-and-data operand of W and V lines. Failures
// are shown as modal messages; a malformed operand also gets its marker line.
class RegisterContext
{
public:
    explicit RegisterContext(Workbench &bench) : m_bench(bench) {}

    // Who keeps account of the lines refused; nobody until set.
    void setJournal(RunJournal &journal) { m_journal = &journal; }

    static bool isAllowedController(QStringView text);
    static bool isAllowedSfr(QStringView text);

    static const ContextBox ControllerBox;      // Text3
    static const ContextBox SpecialFunctionBox; // Text4

    bool IsValidController() const;
    bool IsValidSfr() const;

    // Rewrites both boxes to their two-digit upper-case form and checks them against
    // the values the module accepts. Reports only the first failure.
    bool CheckRegisterContext();

    // "W 01FF, 000000" -> address "01FF", data "000000", then the context check.
    RegisterOperand SplitField(QStringView txtCommand);

    // The frame bytes of the context boxes as they stand (normally after the check).
    quint8 controllerByte() const;
    quint8 specialFunctionByte() const;

private:
    // One box: empty text -> invalid character; else rewritten, then tested.
    bool checkBox(const ContextBox &box);

    // The modal message, noted as the refusal of the line being run.
    void refuse(const QString &message);

    Workbench &m_bench;
    RunJournal *m_journal = nullptr;
};
