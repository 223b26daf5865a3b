/*
 * Splits the upgrade tool's log into whole lines for onLine, and writes each message to standard
 * error, prefixed by the port label when one is set.
 */
#include "holvar/headlessconsole.h"

#include "holvar/textoutput.h"

namespace Holvar {

void HeadlessConsole::log(const QString &text)
{
    m_partial += text;
    // Log text may arrive in pieces. Each CRLF-ended line is handed on without its CRLF, and the
    // unfinished tail is kept. For example, "a\r\nb" sends "a" and keeps "b".
    qsizetype start = 0;
    for (qsizetype end; (end = m_partial.indexOf(QLatin1String("\r\n"), start)) >= 0;
         start = end + 2) {
        if (onLine)
            onLine(m_partial.mid(start, end - start));
    }
    m_partial.remove(0, start);
}

void HeadlessConsole::flush()
{
    if (!m_partial.isEmpty() && onLine)
        onLine(m_partial);
    m_partial.clear();
}

void HeadlessConsole::message(MessageKind kind, const QString &text)
{
    Q_UNUSED(kind)
    TextOutput::errLine(m_messageLabel.isEmpty() ? text
                                                 : m_messageLabel + QLatin1String(": ") + text);
}

} // namespace Holvar
