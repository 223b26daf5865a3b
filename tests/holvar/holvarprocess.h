#pragma once

#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// What one run of the holvar program left behind.
struct HolvarResult
{
    int status = -1;
    QByteArray out;
    QByteArray err;

    QStringList outLines() const;
    // Standard output read as the one JSON object of --json (a test failure otherwise).
    QJsonObject json() const;
};

// Every holvar test: a port map of its own (so the program never sees the machine's
// ports), a folder for the files it reads and writes, and the program run in it with
// the user's data folder there too, so that the station records it writes are the
// test's own (never the machine's ~/.local/share).
class HolvarTest : public ::testing::Test
{
protected:
    // Runs holvar with these arguments in the test's folder and waits for it to end.
    HolvarResult holvar(const QStringList &arguments, int timeoutMs = 120000);
    // The same with these bytes on its standard input (then closed).
    HolvarResult holvarWithInput(const QStringList &arguments, const QByteArray &input);
    // Starts holvar without waiting (for Ctrl+C tests); standard output is read as it comes.
    void startHolvar(QProcess &process, const QStringList &arguments);

    QString writeFile(const QString &name, const QByteArray &content);
    QByteArray readFile(const QString &name) const;
    QString path(const QString &name) const;

    // Simulated modules behind COMn, one link each, all in one modsim process.
    struct Module
    {
        int com;
        QStringList options;
    };
    void startModules(const QList<Module> &modules);

    PortMapFixture ports;
    QTemporaryDir folder;
    ModsimProcess modsim;
    // XDG_DATA_HOME of the runs: the records file is Holvar/records.sqlite in it.
    QString dataHome = path("data");
    // Runs in the program's process before it starts (to drop privileges), when set.
    std::function<void()> childModifier;
    // Added to the program's environment, when set.
    QProcessEnvironment extraEnvironment;
};
