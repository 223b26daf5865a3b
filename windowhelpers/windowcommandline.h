#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <optional>

namespace WindowHelpers {

// The windows' command line. --help and --version are answered on standard output before
// any window exists, so they need no display; anything else that is not one of Qt's own
// options (-platform, -style, ...) is refused with the usage status 2.
struct WindowCommandLine
{
    QString program;                        // "tessel"
    QString description;                    // one paragraph for --help
    QString version;                        // what --version prints after the program's name
    QList<QCommandLineOption> options = {}; // the window's own, besides --help and --version

    // Before QApplication: the exit status when --help or --version was answered.
    std::optional<int> answerEarly(int argc, char *argv[]) const;
    // After QApplication took its own options: the exit status when something is left
    // that the window does not take.
    std::optional<int> refuseRest() const;
    // After refuseRest: the value given to one of the window's own options.
    QString value(const QString &option) const;

    // The tools' package version ("1.1"), for programs without a version of their own.
    static QString packageVersion();
};

} // namespace WindowHelpers
