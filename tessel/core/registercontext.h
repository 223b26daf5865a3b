#pragma once

#include <QString>
#include <QStringView>

namespace Tessel {

class RegisterDisplay;
class RunJournal;

// A W or V line's register-and-data operand as SplitField reads it. Each field holds its
// fixed-width hexadecimal text once it has been read; a field not reached stays empty.
struct RegisterOperand
{
    QString address; // four digits
    QString data;    // six digits
    // Both fields read and the register context accepted.
    bool valid = false;
};

// One of the two values of the register context: the values the module accepts in it,
// and what the operator is told about it.
struct ContextBox
{
    enum class Field { Controller, SpecialFunction } field;
    bool (*isAllowed)(QStringView);
    QLatin1String invalidCharacter; // the box or the C / S line holds no hexadecimal value
    QLatin1String notSelectable;    // the context check finds a value the module refuses
    QLatin1String notAllowed;       // a C / S line asks for a value the module refuses
    QLatin1String changed;          // a C / S line set the box, logged with its value
};

// The register context: the controller address and the special function, as text, the
// way the operator typed them into their boxes or a C / S line set them. The session owns
// it; the boxes only show it (each change is told to the display) and hand the operator's
// edits in. This class checks and rewrites it, and splits the register-and-data operand
// of W and V lines. Failures are shown as modal messages; a malformed operand also gets
// its marker line.
class RegisterContext
{
public:
    explicit RegisterContext(RegisterDisplay &display);

    // Who keeps account of the lines refused; nobody until set.
    void setJournal(RunJournal &journal) { m_journal = &journal; }

    static bool isAllowedController(QStringView text);
    static bool isAllowedSfr(QStringView text);

    static const ContextBox ControllerBox;      // Text3
    static const ContextBox SpecialFunctionBox; // Text4

    const QString &controller() const { return m_controller; }
    const QString &specialFunction() const { return m_specialFunction; }
    const QString &text(const ContextBox &box) const;
    // A new text for a box (the operator's edit, a C or S line, the context check's
    // rewrite), shown in the box.
    void setText(const ContextBox &box, const QString &text);
    // "B4/00", as a check names its context.
    QString name() const;

    bool IsValidController() const;
    bool IsValidSfr() const;

    // Rewrites both boxes to their two-digit upper-case form and checks them against
    // the values the module accepts. Reports only the first failure.
    bool CheckRegisterContext();

    // "W 01FF, 000000" -> address "01FF", data "000000", then the context check.
    RegisterOperand SplitField(QStringView txtCommand);

    // The frame bytes of the context as it stands (normally after the check).
    quint8 controllerByte() const;
    quint8 specialFunctionByte() const;

private:
    QString &field(const ContextBox &box);
    // One box: empty text -> invalid character; else rewritten, then tested.
    bool checkBox(const ContextBox &box);

    // The modal message, noted as the refusal of the line being run.
    void refuse(const QString &message);

    RegisterDisplay &m_display;
    RunJournal *m_journal = nullptr;
    QString m_controller;
    QString m_specialFunction;
};

} // namespace Tessel
