#pragma once

#include "holvar/exitstatus.h"

#include <QString>

namespace Tessel {
class RegisterUtility;
}

// Scripts and configuration files as the command line takes them: a .cfg file goes
// through the configuration reader, as File > Open does; any other file is a script, as
// it would be typed into the command box (CR LF line ends).
namespace Holvar::ScriptFile {

bool isConfiguration(const QString &path);

// The file's script, into script. BadInput, with the file and the reason on standard
// error, when it cannot be read or holds no script lines.
ExitStatus load(const QString &path, Tessel::RegisterUtility &utility, QString &script);

// The script as a file: a .cfg through the configuration writer (File > Save As, but
// nothing written when it cannot take a line), anything else as the script text. BadInput
// when it is not written.
ExitStatus save(const QString &path, const QString &script, Tessel::RegisterUtility &utility);

// The text with every line ending in CR LF, as the command box holds it.
QString withBoxLineEnds(const QString &text);

} // namespace Holvar::ScriptFile
