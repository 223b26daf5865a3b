#include "tests/tessel/gui/windowfixture.h"
#include "windowhelpers/crlftextbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <functional>

using namespace WindowHelpers;

namespace {

// What the box shows, once the window has handled its events.
QString shown(CrLfTextBox *box)
{
    QCoreApplication::processEvents();
    return box->toPlainText();
}

} // namespace

// What the program writes comes back exactly, lone carriage returns included; the
// widget shows CR LF as a line break and a lone CR as nothing.
TEST_F(WindowTest, ProgramTextComesBackExactly)
{
    auto *result = element<CrLfTextBox>("Text2");
    // An EXECUTE log: a comment line is logged with one more CR and no LF, an
    // unrecognised line keeps its CR before the marker.
    const QStringList pieces = {"* note\r\n", "\r", "X 12\r <--- ??? \r\n", "Resetting Module",
                                "\r\n"};
    QString expected;
    for (const QString &piece : pieces) {
        display().appendLog(piece);
        expected += piece;
    }
    EXPECT_EQ(resultText(), expected);
    EXPECT_EQ(shown(result), "* note\nX 12 <--- ??? \nResetting Module\n");

    display().replaceLog("Failed to connect with the USB port Module.\r\n");
    display().appendLog("Check for Power and correct cable connection\r\n");
    EXPECT_EQ(resultText(), "Failed to connect with the USB port Module.\r\n"
                            "Check for Power and correct cable connection\r\n");

    // The same holds for the command box, which discovery fills one asterisk at a time.
    display().replaceScript(QString());
    for (int port = 0; port < 16; ++port)
        display().appendScript("*");
    EXPECT_EQ(commandText(), QString(16, '*'));
    display().replaceScript("C B4\r\nS 00\rR 01FF");
    EXPECT_EQ(commandText(), "C B4\r\nS 00\rR 01FF");
    EXPECT_EQ(shown(element<CrLfTextBox>("Text1")), "C B4\nS 00R 01FF");
}

// A long log shows every line, grows at its end while the operator watches it, and still
// reads back exactly after the operator has typed into the box.
TEST_F(WindowTest, LongLogShowsEveryLineAndFollowsItsEnd)
{
    auto *result = element<CrLfTextBox>("Text2");
    window.show();
    QString expected;
    for (int batch = 0; batch < 3; ++batch) {
        for (int line = 0; line < 150; ++line) {
            const QString text = QString("Controller Changed to B%1\r\n").arg(batch * 150 + line);
            display().appendLog(text);
            expected += text;
        }
        display().appendLog("* note\r\n\r");
        expected += "* note\r\n\r";
        QCoreApplication::processEvents(); // the window shows each batch in one go
    }
    EXPECT_EQ(resultText(), expected);
    EXPECT_EQ(shown(result), QString(expected).remove('\r'));

    // The view follows the end: the last line is at the bottom of the box.
    const QPoint bottom(5, result->viewport()->height() - 10);
    const int shownAtBottom = result->cursorForPosition(bottom).position();
    const int lastLine = result->document()->characterCount() - 1 - int(QString("* note\n").size());
    EXPECT_GE(shownAtBottom, lastLine - 1);

    // The operator types at the end; every line still ends with CR LF for the logic.
    result->moveCursor(QTextCursor::End);
    QTest::keyClicks(result, "ok");
    // (A lone CR showed as nothing, so the operator's text has none.)
    EXPECT_EQ(resultText(), QString(expected).replace("\r\n\r", "\r\n") + "ok");
}

// However the operator puts lines into the command box, typing with Enter, pasting or
// dropping text, the logic sees them ended by CR LF, together with the program's text.
TEST_F(WindowTest, OperatorLinesEndWithCrLf)
{
    auto *command = element<CrLfTextBox>("Text1");
    window.show();
    const auto atEnd = [&] {
        command->setFocus();
        command->moveCursor(QTextCursor::End);
    };
    struct Input
    {
        const char *how;
        std::function<void()> put;
    };
    const Input inputs[] = {
        {"typed",
         [&] {
             atEnd();
             QTest::keyClicks(command, "W 01FF, 000000");
             QTest::keyClick(command, Qt::Key_Return);
             QTest::keyClicks(command, "V 01FF, 000000");
             QTest::keyClick(command, Qt::Key_Enter); // the keypad's Enter
         }},
        {"pasted",
         [&] {
             atEnd();
             QApplication::clipboard()->setText("W 01FF, 000000\r\nV 01FF, 000000\n");
             command->paste();
         }},
        {"dropped",
         [&] {
             QMimeData text;
             text.setText("W 01FF, 000000\nV 01FF, 000000\r\n");
             const QPoint below(10, command->viewport()->height() - 5); // after the last line
             QDragEnterEvent enter(below, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(command->viewport(), &enter);
             QDropEvent drop(below, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(command->viewport(), &drop);
         }},
    };
    for (const Input &input : inputs) {
        SCOPED_TRACE(input.how);
        display().replaceScript("C B4\r\n");
        input.put();
        EXPECT_EQ(commandText(), "C B4\r\nW 01FF, 000000\r\nV 01FF, 000000\r\n");
        // Appending after an edit keeps the operator's lines.
        display().appendScript("R 01FF");
        EXPECT_EQ(commandText(), "C B4\r\nW 01FF, 000000\r\nV 01FF, 000000\r\nR 01FF");
    }
}

// A line of thousands of characters (a binary file opened by mistake) is shown in pieces,
// yet the program reads it back whole, also after the operator typed into it.
TEST_F(WindowTest, ALongLineComesBackWholeThroughEdits)
{
    auto *command = element<CrLfTextBox>("Text1");
    window.show();
    const QString longLine(2500, 'x');
    display().replaceScript("C B4\r\n" + longLine + "\r\nR 1");
    EXPECT_EQ(commandText(), "C B4\r\n" + longLine + "\r\nR 1");
    EXPECT_EQ(command->document()->blockCount(), 3); // three pieces

    // Enter in the middle of the second piece: one line end, where the operator put it.
    QTextCursor cursor(command->document());
    cursor.setPosition(int(QString("C B4\n").size()) + 1000 + 2 + 200);
    command->setTextCursor(cursor);
    command->setFocus();
    QTest::keyClick(command, Qt::Key_Return);
    EXPECT_EQ(commandText(),
              "C B4\r\n" + QString(1200, 'x') + "\r\n" + QString(1300, 'x') + "\r\nR 1");

    // A long line that grows through several appends is cut the same way.
    display().replaceLog(QString());
    for (int part = 0; part < 3; ++part) {
        display().appendLog(QString(700, 'y'));
        QCoreApplication::processEvents(); // each part shown on its own
    }
    display().appendLog("\r\n");
    QCoreApplication::processEvents();
    auto *result = element<CrLfTextBox>("Text2");
    result->moveCursor(QTextCursor::End);
    QTest::keyClicks(result, "ok");
    EXPECT_EQ(resultText(), QString(2100, 'y') + "\r\nok");
}

// Any characters pasted into the command box reach the logic as they were, with every
// line end as CR LF, and EXECUTE runs them line by line.
TEST_F(WindowTest, AnyCharactersPastedRunLineByLine)
{
    auto *command = element<CrLfTextBox>("Text1");
    window.show();
    QString pasted;
    QString expected;
    for (char16_t code = 0; code < 0x300; ++code) {
        const QChar c(code);
        pasted += c;
        expected += c == u'\r' || c == u'\n' ? QString("\r\n") : QString(c);
        if (code % 16 == 15) {
            pasted += "\n";
            expected += "\r\n";
        }
    }
    display().replaceScript(QString());
    command->setFocus();
    QApplication::clipboard()->setText(pasted);
    command->paste();
    EXPECT_EQ(commandText(), expected);

    element<QAbstractButton>("Command2")->click();
    // 48 lines of 16 characters; each one that begins with none of the command characters
    // is marked, and the run reaches the last line.
    EXPECT_TRUE(resultText().endsWith(QString(QChar(0x2FF)) + "\r <--- ??? \r\n"));
}
