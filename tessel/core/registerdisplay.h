#pragma once

#include "records/runobserver.h"
#include "tessel/core/questions.h"
#include "tessel/core/runresult.h"

#include <QObject>
#include <QString>

namespace Link {
class Cancellation;
}

namespace Tessel {

// A colour as the system states them: red, green, blue, 0 to 255 each.
struct Rgb
{
    int red;
    int green;
    int blue;
    bool operator==(const Rgb &) const = default;
};

// The progress bar (ProgressBar1), minimum 0: its value stays within 0 and the maximum.
struct Progress
{
    bool visible = false;
    int maximum = 100;
    int value = 0;
    // Which of the three the event that carries it changed.
    enum class Part { Visible, Maximum, Value };
};

// The manufacturing test's status banner (Label4).
struct Banner
{
    QString caption;
    Rgb text{0, 0, 192};
    Rgb background{128, 255, 255};
    bool visible = false;
};

// Why a modal message box is shown: a script line or an input the session refused, or an
// operation it could not carry out (a closed port, a file it cannot read or write).
enum class MessageKind { Refused, Failed };

// What a register session shows while it works, and the typed events that tell its front
// ends each change: the window draws them into its widgets, holvar prints them, tests
// record them. The session keeps here what it reads back of its own showing (the bar's
// value, the result box's log for the station record); nothing is ever read back from a
// front end. Modal questions go out through the Questions seam.
//
// The command box (Text1) and the result box (Text2) take text whose lines end with a
// carriage return and a line feed. Once the session's run has ended (the window was
// closed during a wait) nothing more is told and every question gets its neutral answer:
// the operation still unwinding must not reach a front end that may be gone.
class RegisterDisplay : public QObject
{
    Q_OBJECT

public:
    RegisterDisplay(Questions &questions, const Link::Cancellation &run);

    // Result box: the log. Appended text carries its own line ends.
    void appendLog(const QString &text);
    void replaceLog(const QString &text);
    const QString &log() const { return m_log; }
    // Who hears each piece of the log as it is written (the run's record); nobody until set.
    void setLogObserver(Records::RunObserver &observer) { m_logObserver = &observer; }

    // Command box: the scripts the session makes or reads for the operator.
    void appendScript(const QString &text);
    void replaceScript(const QString &text);
    void alignScriptLeft();

    // Register context boxes (Text3, Text4), as the session's context holds them.
    void showContext(const QString &controller, const QString &specialFunction);

    void setProgressVisible(bool visible);
    void setProgressMaximum(int maximum);
    void setProgressValue(int value);
    const Progress &progress() const { return m_progress; }

    void setStatus(const QString &text);

    // Validation-error button (Command6).
    void showValidationError(bool shown);
    bool validationErrorShown() const { return m_validationError; }

    // Manufacturing test mode: the configuration file chosen, and the banner.
    void showTestLayout(const QString &configFile);
    void setBanner(const QString &caption, Rgb text, Rgb background);
    void setBannerCaption(const QString &caption);
    void setBannerVisible(bool visible);
    const Banner &banner() const { return m_banner; }
    void setLoadEnabled(bool enabled);

    void setBusy(bool busy);

    // A modal message box with an OK button; the line of the script it speaks of is
    // the caller's to know.
    void showMessage(const QString &text, MessageKind kind);
    void reportCheck(const RegisterCheck &check);

    Questions::Answer askYesNoCancel(const QString &text);
    QString askOpenFileName(const QString &title, const QString &filter);
    QString askSaveFileName(const QString &title, const QString &filter, const QString &preset);
    QString askText(const QString &title, const QString &prompt);

signals:
    void logAppended(const QString &text);
    void logReplaced(const QString &text);
    void scriptAppended(const QString &text);
    void scriptReplaced(const QString &text);
    void scriptAlignedLeft();
    void contextChanged(const QString &controller, const QString &specialFunction);
    void progressChanged(const Progress &progress, Progress::Part changed);
    void statusChanged(const QString &text);
    void validationErrorChanged(bool shown);
    // Hides the command box, the context boxes with their captions and the four command
    // buttons, shows the load button, hides the menus Generate Configuration, About, File
    // and Scan Port; nothing makes them visible again.
    void testLayoutShown(const QString &configFile);
    void bannerChanged(const Banner &banner);
    void loadEnabledChanged(bool enabled);
    // While a module operation waits, the controls that would start another one are
    // disabled (busy true) and enabled again afterwards.
    void busyChanged(bool busy);
    void message(const QString &text, MessageKind kind);
    void checked(const RegisterCheck &check);

private:
    bool live() const;
    void progressPartChanged(Progress::Part part);

    Questions &m_questions;
    const Link::Cancellation &m_run;
    QString m_log;
    Records::RunObserver *m_logObserver = &Records::RunObserver::none();
    Progress m_progress;
    bool m_validationError = false;
    Banner m_banner;
};

} // namespace Tessel
