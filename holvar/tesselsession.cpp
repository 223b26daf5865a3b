/*
 * Runs a Tessel register utility from a terminal. The constructor wires every display and
 * connection signal to handlers: result text is buffered into whole lines and sent to stdout,
 * stderr or only the log, as LogTo selects; message texts are collected and printed on stderr with
 * the file and script line; progress drives a live line that is erased around each printed line.
 * connect() opens the module, finish() flushes a trailing partial line, and record() builds the
 * JSON from the typed result plus the collected lines, messages and connection error.
 */
#include "holvar/tesselsession.h"

#include "holvar/holvartexts.h"
#include "holvar/portchoice.h"
#include "holvar/textoutput.h"
#include "link/portmap.h"
#include "records/recordstexts.h"
#include "tessel/core/texts.h"

#include <QJsonArray>

namespace Holvar {

// m_run, m_watch and m_answers are declared before m_utility in the class, so they are constructed
// before m_utility receives them.
TesselSession::TesselSession(LogTo logTo) : m_utility(m_answers, m_run), m_logTo(logTo)
{
    m_utility.setFrontEnd(QStringLiteral("holvar"));
    m_utility.setRecordNotStoredHandler([this](const QString &why) { recordNotStored(why); });
    drawSession();
}

void TesselSession::drawSession()
{
    const Tessel::RegisterDisplay &display = m_utility.display();
    // Appended text can end mid-line, so it goes through the line buffer rather than straight to
    // output.
    QObject::connect(&display, &Tessel::RegisterDisplay::logAppended,
                     [this](const QString &text) { takeResultText(text); });
    // Emptying the box shows nothing new; a box that is given text shows that text.
    QObject::connect(&display, &Tessel::RegisterDisplay::logReplaced, [this](const QString &text) {
        if (!text.isEmpty())
            takeResultText(text);
    });
    QObject::connect(&display, &Tessel::RegisterDisplay::scriptReplaced,
                     [this](const QString &text) { m_script = text; });
    QObject::connect(&display, &Tessel::RegisterDisplay::scriptAppended,
                     [this](const QString &text) { m_script += text; });
    QObject::connect(&display, &Tessel::RegisterDisplay::statusChanged,
                     [this](const QString &text) { m_status = text; });
    // Every message is kept in m_messages, whichever path then shows it, so record() lists all of
    // them.
    QObject::connect(&display, &Tessel::RegisterDisplay::message,
                     [this](const QString &text, Tessel::MessageKind) {
                         m_messages.append(text);
                         if (m_messageHandler)
                             m_messageHandler(text);
                         else
                             takeMessage(text);
                     });
    // Visibility is stored even when showProgress was never called, because takeMessage uses it to
    // decide whether a script line applies.
    QObject::connect(&display, &Tessel::RegisterDisplay::progressChanged,
                     [this](const Tessel::Progress &progress, Tessel::Progress::Part) {
                         m_progressVisible = progress.visible;
                         if (m_showProgress)
                             m_showProgress(progress);
                     });
    // The progress line is erased first so the error starts on a clean line. m_status is the last
    // status text the display sent.
    QObject::connect(&m_utility, &Tessel::RegisterUtility::connectionLost,
                     [this](const QString &reason) {
                         m_progress.erase();
                         TextOutput::errLine(m_status + QLatin1String(": ") + reason);
                     });
}

ExitStatus TesselSession::connect()
{
    m_utility.load();
    // Success requires both a non-zero COM number and an open port; either one failing falls
    // through to the problem report.
    if (m_utility.ComPort() != 0 && m_utility.port().PortOpen())
        return ExitStatus::Success;
    // What the window shows when no port answers, or why the port did not open.
    QStringList said = m_utility.connectionProblem();
    // When the utility gives no words of its own, the port's error string is used, so the report
    // is never empty.
    if (said.isEmpty())
        said.append(m_utility.port().errorString());
    for (const QString &line : said)
        TextOutput::errLine(line);
    // The lines are joined into one, for the JSON reason; for example, "a" and "b  c" become "a b
    // c".
    m_connectError = said.join(u' ').simplified();
    return ExitStatus::NoModule;
}

void TesselSession::locateMessagesIn(const QString &file, bool cfgFile)
{
    m_messageFile = file;
    m_cfgFile = cfgFile;
}

void TesselSession::takeResultText(const QString &text)
{
    // Only complete lines are taken. For example, "ab\ncd" emits "ab" and keeps "cd", and a
    // following "e\n" emits "cde". The consumed prefix is removed after the loop.
    m_partial += text;
    qsizetype start = 0;
    for (qsizetype end; (end = m_partial.indexOf(u'\n', start)) >= 0; start = end + 1)
        takeLine(TextOutput::plainLines(m_partial.mid(start, end - start)));
    m_partial.remove(0, start);
}

void TesselSession::takeLine(const QString &line)
{
    m_lines.append(line);
    // For printed modes, the live progress line is erased before the line and redrawn after it, so
    // the two never share a terminal row. RecordOnly keeps the line only in m_lines.
    switch (m_logTo) {
    case LogTo::Output:
        m_progress.erase();
        TextOutput::outLine(TextOutput::excerpt(line));
        m_progress.draw();
        break;
    case LogTo::Error:
        m_progress.erase();
        TextOutput::errLine(TextOutput::excerpt(line));
        m_progress.draw();
        break;
    case LogTo::RecordOnly:
        break;
    }
}

void TesselSession::recordNotStored(const QString &why)
{
    // The flag is what makes exitStatus() report a missing record; the erase keeps the live line
    // off the error text.
    m_recordNotStored = true;
    m_progress.erase();
    TextOutput::errLine(Records::RecordsTexts::NotStored.arg(why));
}

void TesselSession::takeMessage(const QString &text)
{
    // A message may quote a bad line of the input whole: a short excerpt of it is enough.
    const QString said = TextOutput::excerpt(text);
    QString shown = said;
    // A message while the bar is hidden comes from no script line (the file's reading,
    // the load's reset).
    if (!m_messageFile.isEmpty() && !m_progressVisible) {
        shown = m_messageFile + QLatin1String(": ") + said;
    } else if (!m_messageFile.isEmpty()) {
        const int line = qMax(1, m_utility.currentLine());
        shown =
            m_cfgFile
                ? QStringLiteral("%1 (script line %2): %3").arg(m_messageFile).arg(line).arg(said)
                : QString(HolvarText::OnLine).arg(m_messageFile).arg(line).arg(said);
    }
    m_progress.erase();
    TextOutput::errLine(shown);
    m_progress.draw();
}

ExitStatus TesselSession::statusFor(Records::RunOutcome outcome, Records::Verdict verdict)
{
    // Every non-complete outcome decides the status alone. Only Complete falls through, where a
    // Fail verdict gives ModuleFailed and any other verdict gives Success.
    switch (outcome) {
    case Records::RunOutcome::NoModule:
    case Records::RunOutcome::DeviceLost:
        return ExitStatus::NoModule;
    case Records::RunOutcome::Cancelled:
        return ExitStatus::Interrupted;
    case Records::RunOutcome::BadInput:
        return ExitStatus::BadInput;
    case Records::RunOutcome::Complete:
        break;
    }
    return verdict == Records::Verdict::Fail ? ExitStatus::ModuleFailed : ExitStatus::Success;
}

void TesselSession::finish()
{
    // Text left without a newline is flushed as a final line. Text that is only carriage returns
    // becomes empty after plainLines and is dropped.
    if (!m_partial.isEmpty()) {
        const QString rest = TextOutput::plainLines(m_partial);
        m_partial.clear();
        if (!rest.isEmpty())
            takeLine(rest);
    }
    m_progress.erase();
}

void TesselSession::showProgress(const QString &phase, int charactersPerStep, qint64 steps,
                                 std::function<qint64(int value)> stepsBefore)
{
    m_progressPhase = phase;
    m_progressLimit = ProgressLine::wordsPerSecondFor(charactersPerStep);
    // The closure is stored here and called from the progressChanged handler. A hidden bar erases
    // the line instead of drawing it.
    m_showProgress = [this, steps, stepsBefore](const Tessel::Progress &progress) {
        if (!progress.visible) {
            m_progress.erase();
            return;
        }
        // When steps is 0 the bar's own maximum is used. When stepsBefore is given, it maps the
        // bar value to steps done; otherwise the raw value is used.
        m_progress.set(0, QStringLiteral("COM%1").arg(m_utility.port().CommPort()), m_progressPhase,
                       stepsBefore ? stepsBefore(progress.value) : progress.value,
                       steps > 0 ? steps : progress.maximum, m_progressLimit);
        m_progress.draw();
    };
}

QJsonObject TesselSession::record(const QString &command, ExitStatus status,
                                  const Tessel::ScriptResult &result, const QString &recordId) const
{
    QJsonArray validations;
    // Only checks whose command is 'V' are listed. The context is split at the first '/': "A/B/C"
    // gives controller "A" and specialFunction "B/C".
    for (const Tessel::RegisterCheck &check : result.checks) {
        if (check.command != u'V')
            continue;
        validations.append(
            QJsonObject{{"controller", check.context.section(u'/', 0, 0)},
                        {"specialFunction", check.context.section(u'/', 1)},
                        {"address", check.address},
                        {"expected", check.expected},
                        {"read", check.read ? QJsonValue(*check.read) : QJsonValue()},
                        {"passed", check.outcome == Tessel::RegisterCheck::Outcome::Pass}});
    }
    QJsonArray rejected;
    for (const Tessel::RejectedLine &line : result.rejected)
        rejected.append(QJsonObject{{"line", line.line}, {"reason", line.reason}});
    // With no COM port, port and device are empty strings. A NoModule run may replace them below.
    const int com = m_utility.ComPort();
    QJsonObject object{{"command", command},
                       {"verdict", statusWord(status)},
                       {"exitStatus", int(exitStatus(status))},
                       {"port", com != 0 ? QStringLiteral("COM%1").arg(com) : QString()},
                       {"device", com != 0 ? Link::PortMap::deviceFor(com) : QString()},
                       {"log", QJsonArray::fromStringList(m_lines)},
                       {"messages", QJsonArray::fromStringList(m_messages)},
                       {"validations", validations},
                       {"rejected", rejected}};
    if (!recordId.isEmpty())
        object.insert(QStringLiteral("recordId"), recordId);
    // The typed result's error is preferred; connect()'s joined words are used when the result
    // carries none.
    if (status == ExitStatus::NoModule) {
        const QString reason = !result.error.isEmpty() ? result.error : m_connectError;
        object.insert(QStringLiteral("reason"), reason);
        // The port tried, when one was named: the line wants to know which bench failed.
        QString badName;
        // The named port is resolved only when one was given. Its first choice replaces port and
        // device only when no COM port was found.
        const auto named =
            m_namedPort.isEmpty() ? std::nullopt : PortChoice::choose({m_namedPort}, badName);
        if (com == 0 && named && !named->isEmpty()) {
            object.insert(QStringLiteral("port"), named->first().label());
            object.insert(QStringLiteral("device"), named->first().device);
        }
    }
    return object;
}

} // namespace Holvar
