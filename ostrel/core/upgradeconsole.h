#pragma once

#include <QString>

// What the upgrade tool's logic needs from its window, Form1. The window implements it
// with widgets; tests may implement it without, so the file dialog becomes a scripted
// answer and never blocks.
//
// The message box holds text whose lines end with a carriage return and a line feed as
// the logic sees them, whatever the widget keeps inside.
class UpgradeConsole
{
public:
    virtual ~UpgradeConsole() = default;

    virtual void showWindow() = 0;
    virtual void setCaption(const QString &caption) = 0;

    // Message box (Text1). The alignment and the text colour apply to the whole box.
    enum class Alignment { Centre, Right };
    virtual QString messageText() const = 0;
    virtual void setMessageText(const QString &text) = 0;
    virtual void appendMessageText(const QString &text) = 0; // no line end added
    virtual void setMessageAlignment(Alignment alignment) = 0;
    virtual void setMessageFontSize(int points) = 0;
    virtual void setMessageTextColour(int red, int green, int blue) = 0;
    // Paints the box now: the image transfer that follows processes no window events.
    virtual void repaintMessage() = 0;

    // Port selector (Combo1): an editable drop-down list.
    virtual void addSelectorItem(const QString &item) = 0;
    virtual QString selectorText() const = 0;
    virtual void setSelectorText(const QString &text) = 0;
    virtual void repaintSelector() = 0;

    // Update Module button (Command1).
    virtual void setUpdateButtonEnabled(bool enabled) = 0;
    virtual void focusUpdateButton() = 0;

    // Pass picture (Picture1) and fail picture (Picture2).
    enum class Picture { Pass, Fail };
    virtual void setPictureVisible(Picture picture, bool visible) = 0;
    virtual void setPictureBackground(Picture picture, int red, int green, int blue) = 0;

    // How far an image transfer has come: words handed to the port while loading, or read
    // back and compared while verifying, of the image's total. The window has no gauge
    // for it; a command-line front end draws a progress line from it.
    enum class Transfer { Loading, Verifying };
    // A transfer begins: the image by its label ("Blanking", "Control", "Update"), before
    // its log line and its first progress.
    virtual void transferStarted(Transfer transfer, const QString &label)
    {
        Q_UNUSED(transfer);
        Q_UNUSED(label);
    }
    virtual void showTransferProgress(Transfer transfer, qint64 done, qint64 total)
    {
        Q_UNUSED(transfer);
        Q_UNUSED(done);
        Q_UNUSED(total);
    }

    // Image file dialog (CommonDialog1) for opening a file. The filter is a list of
    // "description|pattern" pairs joined by "|"; the entry selected at first counts from 1.
    // Returns the chosen path, or an empty text when the operator cancelled.
    virtual QString askOpenFileName(const QString &filter, int filterIndex) = 0;

    // A message box with an OK button, shown after a run (its record could not be stored).
    virtual void showMessage(const QString &text) = 0;
};
