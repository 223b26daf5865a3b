#pragma once

#include "holvar/exitstatus.h"

#include <QString>

class HeadlessWorkbench;
class RegisterUtility;

// Scripts and configuration files as the command line takes them: a .cfg file goes
// through the configuration reader into the command box, as File > Open does; any other
// file is a script, put into the command box as it would be typed (CR LF line ends).
namespace ScriptFile {

bool isConfiguration(const QString &path);

// Fills the command box from the file. BadInput, with the file and the reason on
// standard error, when it cannot be read or holds no script lines.
ExitStatus load(const QString &path, HeadlessWorkbench &bench, RegisterUtility &utility);

// The command box's script as a file: a .cfg through the configuration writer (File >
// Save As), anything else as the script text. BadInput when it cannot be written.
ExitStatus save(const QString &path, HeadlessWorkbench &bench, RegisterUtility &utility);

// The text with every line ending in CR LF, as the command box holds it.
QString withBoxLineEnds(const QString &text);

} // namespace ScriptFile
