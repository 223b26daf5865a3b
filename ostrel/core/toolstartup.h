#pragma once

#include <QString>
#include <QStringView>

class SerialPort;
class UpgradeConsole;
struct ToolState;

// The tool's start-up: the window's load, finding the module's port or waiting for the
// operator to choose it, and the port selector's rules.
class StartUp
{
public:
    StartUp(SerialPort &port, UpgradeConsole &console, ToolState &state);

    // Takes the current directory for the two fixed images, shows the window, finds the
    // port or waits for the operator's choice, then enables Update Module. Returns false
    // when the program ended (Exit or the close box) before a port was known.
    bool Main();

    // The window's load: caption, pictures, the selector's list, the welcome text.
    void formLoad();

    // The operator picked an item from the selector's list; its text already holds it.
    void selectorClicked();
    // The selector's text changed. While the tool waits for a port choice, the first text
    // that ends in a digit 1 to 9 chooses that port, even in the middle of typing.
    void selectorEdited();

    // The port a selector text chooses: its last character as a digit 1 to 9, else 0.
    static int portFromSelectorText(QStringView text);

private:
    void waitForPortChoice();

    SerialPort &m_port;
    UpgradeConsole &m_console;
    ToolState &m_state;
    bool m_choosingPort = false;
};
