#pragma once

#include <QString>

// A colour as the system states them: red, green, blue, 0 to 255 each.
struct Rgb
{
    int red;
    int green;
    int blue;
    bool operator==(const Rgb &) const = default;
};

// What the register utility's logic needs from its main window. The window implements
// it with widgets; tests and a command-line front end implement it without, so modal
// questions become recorded calls and never block.
//
// The command box and the result box hold text whose lines end with a carriage return
// and a line feed as the logic sees them, whatever the widgets keep inside.
class Workbench
{
public:
    virtual ~Workbench() = default;

    // Command box (Text1).
    virtual QString commandText() const = 0;
    virtual void setCommandText(const QString &text) = 0;
    virtual void appendCommandText(const QString &text) = 0; // no line end added
    virtual void setCommandLeftAligned() = 0;

    // Result box (Text2).
    virtual QString resultText() const = 0;
    virtual void setResultText(const QString &text) = 0;
    virtual void appendResultText(const QString &text) = 0; // no line end added

    // Register context: controller box (Text3), special-function box (Text4).
    virtual QString controllerText() const = 0;
    virtual void setControllerText(const QString &text) = 0;
    virtual QString specialFunctionText() const = 0;
    virtual void setSpecialFunctionText(const QString &text) = 0;

    // Progress bar (ProgressBar1), minimum 0. A value above the maximum stays at it.
    virtual void setProgressVisible(bool visible) = 0;
    virtual bool progressVisible() const = 0;
    virtual void setProgressMaximum(int maximum) = 0;
    virtual int progressMaximum() const = 0;
    virtual void setProgressValue(int value) = 0;
    virtual int progressValue() const = 0;

    // Status panel of the status bar.
    virtual void setStatusText(const QString &text) = 0;

    // Validation-error button (Command6).
    virtual void setValidationButtonVisible(bool visible) = 0;
    virtual bool validationButtonVisible() const = 0;

    // Manufacturing test mode: hides the command box, the context boxes with their
    // captions and the four command buttons, shows the load button, hides the menus
    // Generate Configuration, About, File and Scan Port. Nothing makes them visible again.
    virtual void showTestLayout() = 0;
    virtual void setCommandCaption(const QString &text) = 0; // Label3
    virtual void setResultCaption(const QString &text) = 0;  // Label5
    virtual void setBanner(const QString &caption, Rgb text, Rgb background) = 0;
    virtual void setBannerCaption(const QString &caption) = 0;
    virtual void setBannerVisible(bool visible) = 0;
    virtual void setLoadButtonEnabled(bool enabled) = 0;

    // While a module operation waits, the controls that would start another one are
    // disabled (busy true) and enabled again afterwards.
    virtual void setBusy(bool busy) = 0;

    // Modal questions. The logic asks none once its run has ended (the window was closed
    // during a wait): its WorkbenchGuard gives the neutral answer in the window's place.
    enum class Answer { Yes, No, Cancel };
    virtual void showMessage(const QString &text) = 0; // OK button
    virtual Answer askYesNoCancel(const QString &text) = 0;
    // File dialogs: the name chosen, or empty when the operator cancelled.
    virtual QString askOpenFileName(const QString &title, const QString &filter) = 0;
    virtual QString askSaveFileName(const QString &title, const QString &filter,
                                    const QString &preset) = 0;
    // Text input box; empty when cancelled.
    virtual QString askText(const QString &title, const QString &prompt) = 0;
};
