#pragma once

#include "holvar/exitstatus.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace Tessel {
class RegisterUtility;
struct RejectedLine;
} // namespace Tessel

// Scripts and configuration files as the command line takes them: a .cfg file goes
// through the configuration reader, as File > Open does; any other file is a script, as
// it would be typed into the command box (CR LF line ends). The file is read once: its
// script, the record's digest and what runs all come from the same bytes.
namespace Holvar::ScriptFile {

bool isConfiguration(const QString &path);

// A script as read from its file.
struct Input
{
    QString path;     // as given; "-" for standard input
    QByteArray bytes; // the file as read, for the record's size and digest
    QString script;   // the script the bytes give, with CR LF line ends
    bool configuration = false;
    QList<int> fileLines; // a .cfg's file line for each script line; empty for a script

    // The file line of a script line.
    int fileLine(int scriptLine) const;
};

// Reads the file once into its script. Nothing, with the file and the reason on standard
// error, when it cannot be read, is not one-byte text or holds no script lines.
// asConfiguration: read as a .cfg whatever its name (a test's file).
std::optional<Input> read(const QString &path, Tessel::RegisterUtility &utility,
                          bool asConfiguration = false);
// The file's script, into script (read() without the bytes).
ExitStatus load(const QString &path, Tessel::RegisterUtility &utility, QString &script);

// Every line of the script before anything is sent: each line the interpreter would
// refuse is named on standard error with its file line, and the script is BadInput. A
// field longer than its width keeps its rightmost digits and is said on standard error
// for each line; strict makes it BadInput too.
// refused: the lines refused, for the JSON (the line's text after its reason).
ExitStatus check(const Input &input, const Tessel::RegisterUtility &utility, bool strict,
                 QList<Tessel::RejectedLine> *refused = nullptr);

// The script as a file: a .cfg through the configuration writer (File > Save As, but
// nothing written when it cannot take a line), anything else as the script text. BadInput
// when it is not written.
ExitStatus save(const QString &path, const QString &script, Tessel::RegisterUtility &utility);

// The text with every line ending in CR LF, as the command box holds it.
QString withBoxLineEnds(const QString &text);

} // namespace Holvar::ScriptFile
