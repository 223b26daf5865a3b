#pragma once

#include <QString>

namespace Link {
class SerialPort;
}

namespace Ostrel {

class ImageFile;
class UpgradeConsole;

// Moving an image through the module's boot loader: streaming it in, asking whether the
// boot loader has finished with it, and reading the update image back word by word.
// The port is open and the boot loader is in download mode when any of these runs.
class ImageTransfer
{
public:
    // What a read-back gives when the three bytes did not come within the second; a real
    // word is 0 to 16777215, so this one never verifies.
    static constexpr qint32 NoWord = -1;

    // Words of a load still to go out on the line when the next one is handed over.
    static constexpr int LoadWordsInHand = 2;

    ImageTransfer(Link::SerialPort &port, UpgradeConsole &console);

    // Logs the loading line, streams every word of the image (read and found usable
    // before the port opened) and ends the load.
    void LoadImageFile(const ImageFile &image, const QString &label);

    // The ready check: true when the boot loader answers "go" within a second.
    bool WaitForGo();

    // The next word the module holds, or NoWord.
    qint32 ReadImageWord();

    // Reads the module's words back and compares them with the update image; logs the
    // first mismatch. False without a mismatch line when the run ended or the port's
    // device went away during the read-back.
    bool VerifyImage(const ImageFile &image);

    // The words the last load sent, or the last verify compared (the failing one included).
    qint64 lastWords() const { return m_lastWords; }
    // The address of the first word the last verify found different, 4 hexadecimal
    // digits; empty when none differed.
    const QString &firstMismatch() const { return m_firstMismatch; }

    // "Address 0005 = 00ABCD   expected 12ABCD": the index in 4 hexadecimal digits, the
    // words in 6, each the last digits of its 32-bit two's-complement value.
    static QString mismatchLine(qint64 index, qint32 readBack, qint32 expected);

    // Why an image cannot be used, and the log line that says it.
    static QString unusableImageReason(const QString &label, const QString &path,
                                       const QString &problem);
    static QString unusableImageLine(const QString &label, const QString &path,
                                     const QString &problem);

private:
    Link::SerialPort &m_port;
    UpgradeConsole &m_console;
    qint64 m_lastWords = 0;
    QString m_firstMismatch;
};

} // namespace Ostrel
