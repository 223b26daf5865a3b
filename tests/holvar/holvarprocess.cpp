/*
 * These helpers start holvar as a child process in the test's temporary folder, with XDG_DATA_HOME
 * set to dataHome, and collect its exit status and both outputs. They also write and read files
 * there and start the simulated modules. startHolvar does the setup for both holvar and
 * holvarWithInput. startModules has to run before holvar so that each COMn the program opens is
 * mapped to a simulated module.
 */
#include "tests/holvar/holvarprocess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

QStringList HolvarResult::outLines() const
{
    // Splits on '\n' and drops one trailing empty piece: "a\nb\n" gives ["a","b"], empty output
    // gives an empty list, and "a\n\n" keeps ["a",""].
    QStringList lines = QString::fromLatin1(out).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QJsonObject HolvarResult::json() const
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(out, &error);
    // EXPECT rather than ASSERT, so on bad output the test goes on with an empty object and its
    // later checks fail too.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                     << out.toStdString();
    EXPECT_TRUE(document.isObject());
    return document.object();
}

void HolvarTest::startHolvar(QProcess &process, const QStringList &arguments)
{
    process.setWorkingDirectory(folder.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    // Inserted after XDG_DATA_HOME, so extraEnvironment can override it as well.
    environment.insert(extraEnvironment);
    process.setProcessEnvironment(environment);
    if (childModifier)
        process.setChildProcessModifier(childModifier);
    process.start(QStringLiteral(HOLVAR_PROGRAM), arguments);
    ASSERT_TRUE(process.waitForStarted()) << process.errorString().toStdString();
}

HolvarResult HolvarTest::holvarWithInput(const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    startHolvar(process, arguments);
    // The whole input is written first and the channel is closed, so the program sees end of file
    // after these bytes.
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000)) << "holvar did not end";
    HolvarResult result;
    // A crash reports -1, which no test expects as a real exit code.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

HolvarResult HolvarTest::holvar(const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    startHolvar(process, arguments);
    EXPECT_TRUE(process.waitForFinished(timeoutMs)) << "holvar did not end";
    HolvarResult result;
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QString HolvarTest::path(const QString &name) const
{
    return QDir(folder.path()).filePath(name);
}

QString HolvarTest::writeFile(const QString &name, const QByteArray &content)
{
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Returns the full path in the test's folder; WriteOnly truncates any earlier content.
    return file.fileName();
}

QByteArray HolvarTest::readFile(const QString &name) const
{
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void HolvarTest::startModules(const QList<Module> &modules)
{
    QList<ModsimProcess::Link> links;
    for (const Module &module : modules) {
        // Each module gets its own device path, named module<com>, and COMn is mapped to it; all
        // links then go to one modsim start.
        const QString device = ports.devicePath(QStringLiteral("module%1").arg(module.com));
        links.append({device, module.options});
        ports.map(module.com, device);
    }
    ASSERT_TRUE(modsim.start(links));
}
