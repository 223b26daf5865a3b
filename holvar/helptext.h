#pragma once

#include <QCommandLineParser>
#include <QString>

// Every command's help names the command as a user types it ("holvar records export"),
// not the program file's path, which is all the parser knows.
namespace Holvar::HelpText {

// The parser's help with its usage line naming "holvar COMMAND".
QString forCommand(const QCommandLineParser &parser, const QString &command);

// -h, --help without the parser's --help-all, which says nothing more here.
void addHelpOption(QCommandLineParser &parser);

// An option that takes a value, given twice, is a mistake: the parser would take the last
// value and drop the first in silence. Returns the usage error for the first such option
// (allowed names one that may be repeated), or an empty text.
QString repeatedOption(const QCommandLineParser &parser, const QStringList &allowed = {});

} // namespace Holvar::HelpText
