#include "tesselsession.h"

#include "holvartexts.h"
#include "portmap.h"
#include "recordstexts.h"
#include "textoutput.h"
#include "texts.h"

#include <QJsonArray>
#include <QRegularExpression>

TesselSession::TesselSession(LogTo logTo) : m_utility(m_bench, m_run), m_logTo(logTo)
{
    m_bench.onResult = [this](const QString &text) { takeResultText(text); };
    m_bench.onMessage = [this](const QString &text) { takeMessage(text); };
    QObject::connect(&m_utility, &RegisterUtility::connectionLost, [this](const QString &reason) {
        m_unreachable = true;
        m_progress.erase();
        TextOutput::errLine(m_bench.statusText() + QLatin1String(": ") + reason);
    });
}

ExitStatus TesselSession::connect()
{
    m_utility.load();
    if (m_utility.ComPort() != 0 && m_utility.port().PortOpen())
        return ExitStatus::Success;
    QStringList said;
    if (m_utility.ComPort() == 0) {
        // What the window shows in its command box when no port answers.
        for (const QString &line : TextOutput::plainLines(m_bench.commandText()).split(u'\n'))
            if (!line.isEmpty())
                said.append(line);
    } else {
        said.append(m_utility.port().errorString());
    }
    for (const QString &line : said)
        TextOutput::errLine(line);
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
    m_partial += text;
    qsizetype start = 0;
    for (qsizetype end; (end = m_partial.indexOf(u'\n', start)) >= 0; start = end + 1)
        takeLine(TextOutput::plainLines(m_partial.mid(start, end - start)));
    m_partial.remove(0, start);
}

void TesselSession::takeLine(const QString &line)
{
    m_lines.append(line);
    if (line.contains(Texts::PortNotOpen))
        m_unreachable = true;
    else if (line.contains(Texts::NoReply))
        m_moduleFailed = true;
    else if (line.contains(Texts::Unrecognised) && line != Texts::Unrecognised)
        m_rejected = true; // an empty script line is marked too, and is harmless

    if (line.startsWith(Texts::ValidateLine)) {
        // "Validate B4:00" + address + "," + expected + "  " + read [+ " ***"]
        static const QRegularExpression pattern(
            QStringLiteral("^Validate (.*):(.*?)([0-9A-Fa-f]{4}),(\\S*)  (\\S*)( \\*\\*\\*)?$"));
        const auto match = pattern.match(line);
        if (match.hasMatch()) {
            const bool passed = match.captured(6).isEmpty();
            m_validations.append({match.captured(1), match.captured(2), match.captured(3),
                                  match.captured(4), match.captured(5), passed});
            if (!passed)
                m_moduleFailed = true;
        }
    }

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

void TesselSession::takeMessage(const QString &text)
{
    // The record's message comes after the run: it names no file or line, and says
    // nothing about the module or the input.
    static const QString notStored = RecordsTexts::NotStored.section(u'%', 0, 0);
    if (text.startsWith(notStored)) {
        m_recordNotStored = true;
        m_progress.erase();
        TextOutput::errLine(text);
        return;
    }
    // The closed port is the one box about the module; the others are about the input.
    if (text == Texts::PortNotOpened)
        m_unreachable = true;
    else
        m_rejected = true;

    // A message may quote a bad line of the input whole: a short excerpt of it is enough.
    const QString said = TextOutput::excerpt(text);
    QString shown = said;
    if (!m_messageFile.isEmpty() && !m_bench.progressVisible()) {
        shown = m_messageFile + QLatin1String(": ") + said;
    } else if (!m_messageFile.isEmpty()) {
        // The bar counts the lines run so far: it names the line being run.
        const int line = qMax(1, m_bench.progressValue());
        shown =
            m_cfgFile
                ? QStringLiteral("%1 (script line %2): %3").arg(m_messageFile).arg(line).arg(said)
                : QString(HolvarText::OnLine).arg(m_messageFile).arg(line).arg(said);
    }
    m_progress.erase();
    TextOutput::errLine(shown);
    m_progress.draw();
}

ExitStatus TesselSession::outcome() const
{
    if (m_unreachable)
        return ExitStatus::NoModule;
    if (m_rejected)
        return ExitStatus::BadInput;
    if (m_moduleFailed || m_utility.ValidationFailed())
        return ExitStatus::ModuleFailed;
    return ExitStatus::Success;
}

void TesselSession::finish()
{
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
    m_bench.onProgress = [this, steps, stepsBefore](int value, int maximum, bool visible) {
        if (!visible) {
            m_progress.erase();
            return;
        }
        m_progress.set(0, QStringLiteral("COM%1").arg(m_utility.port().CommPort()), m_progressPhase,
                       stepsBefore ? stepsBefore(value) : value, steps > 0 ? steps : maximum,
                       m_progressLimit);
        m_progress.draw();
    };
}

QJsonObject TesselSession::record(const QString &command, ExitStatus status) const
{
    QJsonArray validations;
    for (const Validation &v : m_validations)
        validations.append(QJsonObject{{"controller", v.controller},
                                       {"specialFunction", v.specialFunction},
                                       {"address", v.address},
                                       {"expected", v.expected},
                                       {"read", v.read},
                                       {"passed", v.passed}});
    const int com = m_utility.ComPort();
    return QJsonObject{{"command", command},
                       {"verdict", verdictText(status)},
                       {"exitStatus", int(exitStatus(status))},
                       {"port", com != 0 ? QStringLiteral("COM%1").arg(com) : QString()},
                       {"device", com != 0 ? PortMap::deviceFor(com) : QString()},
                       {"log", QJsonArray::fromStringList(m_lines)},
                       {"messages", QJsonArray::fromStringList(m_bench.messages())},
                       {"validations", validations}};
}
