#include "ostrel/core/imagetransfer.h"

#include "link/answers.h"
#include "link/cancellation.h"
#include "link/frames.h"
#include "link/serialport.h"
#include "link/wait.h"
#include "ostrel/core/imagefile.h"
#include "ostrel/core/ostreltexts.h"
#include "ostrel/core/upgradeconsole.h"

#include <QDir>

namespace Ostrel {

namespace {
QString lastHexDigits(quint32 value, int width)
{
    return QString::number(value, 16)
        .toUpper()
        .rightJustified(width, QLatin1Char('0'))
        .right(width);
}
} // namespace

ImageTransfer::ImageTransfer(Link::SerialPort &port, UpgradeConsole &console)
    : m_port(port), m_console(console)
{}

QString ImageTransfer::mismatchLine(qint64 index, qint32 readBack, qint32 expected)
{
    return OstrelText::Address + lastHexDigits(quint32(index), 4) + OstrelText::Equals +
           lastHexDigits(quint32(readBack), 6) + OstrelText::Expected +
           lastHexDigits(quint32(expected), 6);
}

QString ImageTransfer::unusableImageReason(const QString &label, const QString &path,
                                           const QString &problem)
{
    return QString(OstrelText::CannotUseImage).arg(label, QDir::toNativeSeparators(path), problem);
}

QString ImageTransfer::unusableImageLine(const QString &label, const QString &path,
                                         const QString &problem)
{
    return OstrelText::LogAlarm + unusableImageReason(label, path, problem);
}

void ImageTransfer::LoadImageFile(const ImageFile &image, const QString &label)
{
    // Made once and counted on: no text is made for each word.
    UpgradeConsole::Progress progress{UpgradeConsole::Transfer::Loading, label, 0,
                                      image.items().size()};
    m_console.progress(progress);
    m_console.log(OstrelText::Loading + label + OstrelText::FileToModule + OstrelText::CrLf);

    m_lastWords = 0;
    m_port.Output(Link::LoadBeginCommand());
    m_port.Input(); // whatever the module said before the load is of no interest
    // The words go back to back, handed to the port at the line's pace with a couple of
    // words in hand: the line never waits for the next word, and a run that ends leaves
    // no more than those behind it (a driver or a pseudo-terminal would otherwise take
    // seconds of the image and send them after the final reset). No window events
    // meanwhile.
    const double wordsInHandSeconds =
        LoadWordsInHand * Link::LoadWordCommand(0).size() * m_port.characterSeconds();
    for (const qint32 item : image.items()) {
        if (!m_port.waitForLine(wordsInHandSeconds) || !m_port.Output(Link::LoadWordCommand(item)))
            break; // the run ended or the device went away; the sequence reports it
        ++m_lastWords;
        progress.done = m_lastWords;
        m_console.progress(progress);
    }
    // A driver can hold seconds of the image at 9600 baud: let it reach the module before
    // the short wait, or the end frame and the ready check would be early.
    m_port.drain();
    Link::WaitSeconds(0.05, m_port.run());
    m_port.Output(Link::LoadEndCommand());
    Link::WaitSeconds(1, m_port.run());
}

bool ImageTransfer::WaitForGo()
{
    // Two one-second pauses rather than one of two seconds: the ready check has always
    // paused twice, and each pause is the tool's own Pause1s.
    Link::WaitSeconds(1, m_port.run());
    Link::WaitSeconds(1, m_port.run());
    m_port.Output(Link::BootReadCommand());
    return Link::readReadyAnswer(m_port);
}

qint32 ImageTransfer::ReadImageWord()
{
    m_port.Output(Link::BootReadCommand());
    return Link::readWordAnswer(m_port);
}

bool ImageTransfer::VerifyImage(const ImageFile &image)
{
    m_lastWords = 0;
    m_firstMismatch.clear();
    const QList<qint32> &items = image.items();
    UpgradeConsole::Progress progress{UpgradeConsole::Transfer::Verifying,
                                      OstrelText::UpdateLabel, 0, items.size()};
    m_console.progress(progress);
    for (qsizetype index = 0; index < items.size(); ++index) {
        const qint32 readBack = ReadImageWord();
        // The run is ending, or the device went away: the word did not come from the
        // module, so it is no mismatch. The sequence says what happened.
        if (m_port.run().isCancelled() || m_port.connectionWasLost())
            return false;
        ++m_lastWords;
        if (readBack != NoWord && readBack == items[index]) {
            progress.done = index + 1;
            m_console.progress(progress);
            continue;
        }
        m_firstMismatch = lastHexDigits(quint32(index), 4);
        m_console.log(mismatchLine(index, readBack, items[index]) + OstrelText::CrLf);
        return false;
    }
    return true;
}

} // namespace Ostrel
