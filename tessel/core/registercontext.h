#pragma once

#include <QString>
#include <QStringView>

class Workbench;

// The register context (controller address and special function) lives only as the
// text of the controller box and the special-function box. This class reads, checks and
// rewrites them, and splits the register-and-data operand of W and V lines. Failures
// are shown as modal messages; a malformed operand also gets its marker line.
class RegisterContext
{
public:
    explicit RegisterContext(Workbench &bench) : m_bench(bench) {}

    static bool isAllowedController(QStringView text);
    static bool isAllowedSfr(QStringView text);

    bool IsValidController() const;
    bool IsValidSfr() const;

    // Rewrites both boxes to their two-digit upper-case form and checks them against
    // the values the module accepts. Reports only the first failure.
    bool CheckRegisterContext();

    // "W 01FF, 000000" -> strAddress "01FF", strData "000000", then the context check.
    // An out text whose step comes after the failing one keeps what the caller put in.
    void SplitField(bool &Valid, QStringView txtCommand, QString &strAddress, QString &strData);

    // The frame bytes of the context boxes as they stand (normally after the check).
    quint8 controllerByte() const;
    quint8 specialFunctionByte() const;

private:
    // One box: empty text -> invalid character; else rewritten, then tested.
    bool checkBox(QString (Workbench::*read)() const, void (Workbench::*write)(const QString &),
                  bool (*allowed)(QStringView), QLatin1String invalidCharacter,
                  QLatin1String notAllowed);

    Workbench &m_bench;
};
