#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Tessel {

class RegisterDisplay;

// Reads a configuration file back into the command box as a script. Register records
// become W lines, with C and S lines put in front whenever the record's controller or
// special function differs from the previous record's; save records become "~"; a
// leading "*" is taken off; pass-through lines ("!", "#", "%", "/") and every other
// line come back unchanged; the SKU line ("$") too, whatever its length. Lines may end in
// CR LF, LF or CR, mixed as they come; bytes are read as one-byte characters, so nothing
// is lost on the way. A UTF-8 byte-order mark in front is dropped; a UTF-16 or UTF-32 file
// cannot be opened as a configuration. Only a regular file of a bounded size is read: a
// folder, a device or a pipe is refused before it is opened.
class ConfigReader
{
public:
    enum class Outcome {
        NoFileNamed, // an empty name: the command box is left as it was
        Read,        // read completely
        Incomplete,  // read up to a failure that was reported, or refused as too large
        CannotOpen   // the command box is emptied; openError() says why
    };

    explicit ConfigReader(RegisterDisplay &display) : m_display(display) {}

    Outcome InputTextbox1(const QString &sFile);
    // The same for a configuration already read (holvar reads its input once).
    Outcome readBytes(const QByteArray &bytes);
    QString openError() const { return m_openError; }
    // The script the last read put into the command box (as far as it went).
    const QString &script() const { return m_script; }
    // For each line of that script, the file line (1 for the first) it came from.
    const QList<int> &fileLines() const { return m_fileLines; }

    // The script for the given file lines (line ends already removed), appended to script.
    class Decoder
    {
    public:
        void decode(QStringView fileLine, QString &script);

    private:
        QString m_controller; // of the last record decoded
        QString m_specialFunction;
        bool m_haveController = false;
        bool m_haveSpecialFunction = false;
    };

private:
    // Decodes the file's bytes into the command box; failed: the read stopped early.
    Outcome takeBytes(const QByteArray &bytes, bool failed);

    RegisterDisplay &m_display;
    QString m_openError;
    QString m_script;
    QList<int> m_fileLines; // for each script line, the file line it came from
};

} // namespace Tessel
