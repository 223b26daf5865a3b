#include "holvar/headlessconsole.h"

#include "holvar/textoutput.h"

void HeadlessConsole::setMessageText(const QString &text)
{
    m_text = text;
    m_partial.clear();
    takeText(text);
}

void HeadlessConsole::appendMessageText(const QString &text)
{
    m_text += text;
    takeText(text);
}

void HeadlessConsole::takeText(const QString &text)
{
    m_partial += text;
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

void HeadlessConsole::setPictureVisible(Picture picture, bool visible)
{
    (picture == Picture::Pass ? m_pass : m_fail) = visible;
}

void HeadlessConsole::showTransferProgress(Transfer transfer, qint64 done, qint64 total)
{
    if (onTransfer)
        onTransfer(transfer, done, total);
}

void HeadlessConsole::showMessage(const QString &text)
{
    m_recordNotStored = true;
    TextOutput::errLine(m_messageLabel.isEmpty() ? text
                                                 : m_messageLabel + QLatin1String(": ") + text);
}
