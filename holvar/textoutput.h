#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

// Standard output and standard error for the command line. The tools' boxes end their
// lines with a carriage return and a line feed; here every line ends with a line feed
// alone and no carriage return is ever written, so a pipe gets plain lines.
//
// What these write is read by a person: a control character that came from an input file,
// the module or a record is shown as an escape (\x1B), never sent to the terminal, where
// it could clear the screen or move the cursor. Line feeds and tabs stay.
//
// A closed standard output (a reader that went away) is no reason to end a run: what
// cannot be written is dropped, and the run goes on to its verdict and status.
namespace Holvar::TextOutput {

// The box text with its carriage returns taken out.
QString plainLines(const QString &boxText);

// The text with its control characters (C0 but line feed and tab, DEL, C1) as \xHH.
QString escaped(const QString &text);
// Rows of cells as aligned columns, two blanks apart, one line each (escaped too).
QString columns(const QList<QStringList> &rows);
// The text cut to a short excerpt, for a bad input echoed back (escaped too).
QString excerpt(const QString &text);

void out(const QString &text);     // as it is (escaped), flushed
void outLine(const QString &line); // and a line feed
void errLine(const QString &line);
// holvar's own word about a problem: "holvar: " and the text, on standard error.
void problem(const QString &text);
// The same line on a stream of the command's own (the records command writes to streams
// its tests read).
void problemTo(QTextStream &err, const QString &text);

// A JSON text and a line feed. JSON escapes the C0 controls itself; DEL and the C1
// controls, which it may leave as they are, become \u escapes here (they can only stand
// in its strings), so no terminal control reaches the screen from JSON either.
void outJsonLine(const QString &json);

// Why standard output refused a line (a full disk, /dev/full), or empty. A reader that went
// away is no refusal here: that is the closed standard output above.
QString outputFailure();

// Bytes as they are, for a file's content written to standard output ("-").
bool outBytes(const QByteArray &bytes);
// Terminal control on standard error, as it is (the progress line's own).
void errControl(const QString &text);

// True when standard error is a terminal that takes control sequences: the progress
// line is drawn only then (not for TERM=dumb).
bool errorIsTerminal();
// The width of the terminal on standard error, in characters (80 when it does not say).
int errorWidth();

} // namespace Holvar::TextOutput
