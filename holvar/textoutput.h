#pragma once

#include <QString>

// Standard output and standard error for the command line. The tools' boxes end their
// lines with a carriage return and a line feed; here every line ends with a line feed
// alone and no carriage return is ever written, so a pipe gets plain lines.
namespace TextOutput {

// The box text with its carriage returns taken out.
QString plainLines(const QString &boxText);

void out(const QString &text);     // as it is, flushed
void outLine(const QString &line); // and a line feed
void errLine(const QString &line);

// True when standard output is a terminal (progress lines are drawn only then).
bool outputIsTerminal();

} // namespace TextOutput
