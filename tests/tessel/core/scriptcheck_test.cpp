#include "tessel/core/scriptcheck.h"

#include <gtest/gtest.h>

namespace {

using Tessel::ScriptCheck;

QString problems(const ScriptCheck &checked)
{
    QStringList said;
    for (const ScriptCheck::Problem &problem : checked.problems)
        said << QStringLiteral("%1 %2").arg(problem.line).arg(problem.reason);
    return said.join(QLatin1String("; "));
}

// holvar reads a whole script before it touches the module: each line the interpreter or
// a register operation would refuse, with the context the lines before it leave.
TEST(ScriptCheck, NamesEveryLineThatWouldBeRefused)
{
    const struct
    {
        const char *script;
        const char *problems;
    } cases[] = {
        {"C B4\r\nS 02\r\nw 01ff, 123456\r\nV 01FF,123456\r\nr 1\r\n#\r\n~\r\n* x\r\n$ SKU\r\n"
         " X\r\n\r\n\t\r\n",
         ""},
        {"X 12\r\n?", "1 the line is not understood; 2 the line is not understood"},
        // A value with a forbidden character leaves the box as it was.
        {"C ZZ\r\nW 1,2", "1 Invalid Character In Controller Address"},
        // A value that is not allowed stays in the box until a C line mends it.
        {"C 4\r\nW 1,2\r\nC B4\r\nW 1,2",
         "1 Invalid Address; 2 Invalid Controller Address Selected"},
        {"S 06\r\nR 1\r\nV 1,2", "1 Invalid Special Function Value; 2 Invalid SFR Value Selected; "
                                 "3 Invalid SFR Value Selected"},
        {"W 01FF 1\r\nV 01FF\r\nW ZZ,1\r\nW 1,ZZ\r\nR\r\nR G", "1 Missing Comma Between Register "
                                                               "and Data; 2 Missing Comma Between "
                                                               "Register and Data; 3 Invalid "
                                                               "Character in Register Field; 4 "
                                                               "Invalid Character in Data Field; 5 "
                                                               "Invalid Character in Register "
                                                               "Value; 6 Invalid Character in "
                                                               "Register Value"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(problems(Tessel::checkScript(QString::fromLatin1(c.script), "B2", "00")),
                  QString::fromLatin1(c.problems))
            << c.script;
    // The context the script starts from counts.
    EXPECT_EQ(problems(Tessel::checkScript(u"W 1,2", "", "00")),
              "1 Invalid Character In Controller Address");
}

TEST(ScriptCheck, FieldsLongerThanTheirWidthKeepTheirRightmostDigits)
{
    const ScriptCheck checked =
        Tessel::checkScript(u"W 10000, 1234567\r\nC 1B4\r\nS 100\r\nR 12345\r\nW 1,2", "B2", "00");
    EXPECT_TRUE(checked.problems.isEmpty()) << problems(checked).toStdString();
    const QList<ScriptCheck::WideField> expected{{1, "register", "10000", "0000"},
                                                 {1, "data", "1234567", "234567"},
                                                 {2, "controller", "1B4", "B4"},
                                                 {3, "special function", "100", "00"},
                                                 {4, "register", "12345", "2345"}};
    EXPECT_EQ(checked.wideFields, expected);
}

} // namespace
