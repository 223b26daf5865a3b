#include "ostrel/core/imagetransfer.h"

#include "link/answers.h"
#include "link/cancellation.h"
#include "link/frames.h"
#include "ostrel/core/imagefile.h"
#include "ostrel/core/ostreltexts.h"
#include "link/serialport.h"
#include "ostrel/core/toolstate.h"
#include "ostrel/core/upgradeconsole.h"
#include "link/wait.h"

#include <QDir>

namespace {
QString lastHexDigits(quint32 value, int width)
{
    return QString::number(value, 16)
        .toUpper()
        .rightJustified(width, QLatin1Char('0'))
        .right(width);
}
} // namespace

ImageTransfer::ImageTransfer(SerialPort &port, UpgradeConsole &console, ToolState &state)
    : m_port(port), m_console(console), m_state(state)
{}

QString ImageTransfer::mismatchLine(qint64 index, qint32 readBack, qint32 expected)
{
    return OstrelText::Address + lastHexDigits(quint32(index), 4) + OstrelText::Equals +
           lastHexDigits(quint32(readBack), 6) + OstrelText::Expected +
           lastHexDigits(quint32(expected), 6);
}

QString ImageTransfer::unusableImageLine(const QString &label, const QString &path,
                                         const QString &problem)
{
    return QString(OstrelText::CannotUseImage).arg(label, QDir::toNativeSeparators(path), problem);
}

void ImageTransfer::log(const QString &text)
{
    m_console.appendMessageText(text);
    m_observer->logWritten(text);
}

bool ImageTransfer::LoadImageFile(const QString &path, const QString &label)
{
    log(OstrelText::Loading + label + OstrelText::FileToModule + OstrelText::CrLf);
    m_console.repaintMessage();

    m_lastWords = 0;
    const ImageFile image = ImageFile::read(path);
    if (!image.isUsable()) {
        log(unusableImageLine(label, path, image.problem()) + OstrelText::CrLf);
        return false;
    }

    m_port.Output(LoadBeginCommand());
    m_port.Input(); // whatever the module said before the load is of no interest
    // The words go back to back, handed to the port at the line's pace with a couple of
    // words in hand: the line never waits for the next word, and a run that ends leaves
    // no more than those behind it (a driver or a pseudo-terminal would otherwise take
    // seconds of the image and send them after the final reset). No window events
    // meanwhile.
    const double wordsInHandSeconds =
        LoadWordsInHand * LoadWordCommand(0).size() * m_port.characterSeconds();
    const qint64 total = image.items().size();
    qint64 sent = 0;
    for (const qint32 item : image.items()) {
        if (!m_port.waitForLine(wordsInHandSeconds) || !m_port.Output(LoadWordCommand(item)))
            break; // the run ended or the device went away; the sequence reports it
        ++m_lastWords;
        m_console.showTransferProgress(UpgradeConsole::Transfer::Loading, ++sent, total);
    }
    // A driver can hold seconds of the image at 9600 baud: let it reach the module before
    // the short wait, or the end frame and the ready check would be early.
    m_port.drain();
    WaitSeconds(0.05, m_port.run());
    m_port.Output(LoadEndCommand());
    WaitSeconds(1, m_port.run());
    return true;
}

bool ImageTransfer::WaitForGo()
{
    // Two one-second pauses rather than one of two seconds: the ready check has always
    // paused twice, and each pause is the tool's own Pause1s.
    WaitSeconds(1, m_port.run());
    WaitSeconds(1, m_port.run());
    m_port.Output(BootReadCommand());
    return readReadyAnswer(m_port);
}

qint32 ImageTransfer::ReadImageWord()
{
    m_port.Output(BootReadCommand());
    return readWordAnswer(m_port);
}

bool ImageTransfer::VerifyImage()
{
    m_lastWords = 0;
    m_firstMismatch.clear();
    const ImageFile image = ImageFile::read(m_state.UpdateImagePath, ImageFile::Use::Verified);
    if (!image.isUsable()) {
        log(unusableImageLine(OstrelText::UpdateLabel, m_state.UpdateImagePath, image.problem()) +
            OstrelText::CrLf);
        return false;
    }
    const QList<qint32> &items = image.items();
    for (qsizetype index = 0; index < items.size(); ++index) {
        const qint32 readBack = ReadImageWord();
        // The run is ending, or the device went away: the word did not come from the
        // module, so it is no mismatch. The sequence says what happened.
        if (m_port.run().isCancelled() || m_port.connectionWasLost())
            return false;
        ++m_lastWords;
        if (readBack != NoWord && readBack == items[index]) {
            m_console.showTransferProgress(UpgradeConsole::Transfer::Verifying, index + 1,
                                           items.size());
            continue;
        }
        m_firstMismatch = lastHexDigits(quint32(index), 4);
        log(mismatchLine(index, readBack, items[index]) + OstrelText::CrLf);
        m_console.setMessageTextColour(255, 0, 0);
        m_console.repaintMessage();
        return false;
    }
    return true;
}
