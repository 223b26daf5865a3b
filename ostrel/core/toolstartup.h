#pragma once

#include <QString>
#include <QStringView>

namespace Link {
class SerialPort;
}

namespace Ostrel {

class UpgradeConsole;
struct ToolState;

// The tool's start-up: the welcome text, finding the module's port or waiting for the
// operator to choose it, and the port selector's rule.
class StartUp
{
public:
    StartUp(Link::SerialPort &port, UpgradeConsole &console, ToolState &state);

    // Takes the current directory for the two fixed images, has the window load (its
    // caption, pictures, the selector's list) and logs the welcome text, finds the port
    // or waits for the operator to choose it, then makes Update Module ready. Returns false
    // when the program ended (Exit or the close box) before a port was known.
    bool Main();

    // The port selector's text changed to text. While the tool waits for a port choice,
    // the first text that ends in a digit 1 to 9 chooses that port, even in the middle of
    // typing.
    void selectorEdited(QStringView text);

    // The port a selector text chooses: its last character as a digit 1 to 9, else 0.
    static int portFromSelectorText(QStringView text);

private:
    void waitForPortChoice();

    Link::SerialPort &m_port;
    UpgradeConsole &m_console;
    ToolState &m_state;
    bool m_choosingPort = false;
};

} // namespace Ostrel
