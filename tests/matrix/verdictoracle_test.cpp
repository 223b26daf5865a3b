#include "tests/matrix/verdictoracle.h"

#include "holvar/exitstatus.h"
#include "tests/support/modsimprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

// The verdict oracle: generated configurations against modules with every fault the
// simulator has, through holvar run, holvar test and the register session as the window
// drives it (LOAD Module, EXECUTE). For every case the rule of verdictoracle.h gives the
// outcome and verdict; each front end must reach it, and its banner, exit status, JSON and
// station record must say the same.
//
// VERDICT_ORACLE_CASES and VERDICT_ORACLE_SEED change the number of cases and the seed;
// VERDICT_ORACLE_HOLVAR and VERDICT_ORACLE_DRIVER put other builds of the programs to the
// same proof (an older one, to see what it got wrong); VERDICT_ORACLE_ONLY runs one case.
namespace {

using namespace VerdictOracle;

constexpr int CasesAtOnce = 4; // each case runs its four front ends at the same time

QString program(const char *variable, const char *built)
{
    const QString given = qEnvironmentVariable(variable);
    return given.isEmpty() ? QString::fromLocal8Bit(built) : given;
}

int environmentNumber(const char *name, int otherwise)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : otherwise;
}

QString outcomeVerdict(const QString &outcome, const QString &verdict)
{
    return outcome + u' ' + verdict;
}

// The exit status and JSON word that holvar gives an outcome and verdict.
int statusOf(const QString &pair)
{
    if (pair == Refused)
        return 3;
    if (pair.startsWith(QLatin1String("no module")) ||
        pair.startsWith(QLatin1String("device lost")))
        return 4;
    if (pair.startsWith(QLatin1String("bad input")))
        return 3;
    return pair.endsWith(QLatin1String("fail")) ? 1 : 0;
}

QString wordOf(int status)
{
    switch (status) {
    case 0:
        return QStringLiteral("passed");
    case 1:
        return QStringLiteral("failed");
    case 3:
        return QStringLiteral("bad input");
    case 4:
        return QStringLiteral("unreachable");
    }
    return QStringLiteral("?");
}

// One front end's run of one case, in a process of its own with its own module.
struct FrontRun
{
    Front front;
    QString home; // its data and config folders
    int link = 0; // its module's link in the wave's simulator
    std::shared_ptr<QProcess> process;
};

class Oracle
{
public:
    explicit Oracle(QTemporaryDir &folder) : m_folder(folder) {}

    // Runs the cases in waves and checks each front end; returns the mismatches found.
    void run(const QList<Case> &cases)
    {
        for (qsizetype first = 0; first < cases.size(); first += CasesAtOnce)
            runWave(cases.mid(first, CasesAtOnce));
    }

private:
    void runWave(const QList<Case> &wave)
    {
        QList<ModsimProcess::Link> links;
        QList<QList<FrontRun>> runs;
        for (const Case &c : wave) {
            QList<FrontRun> fronts;
            for (const Front front : AllFronts) {
                FrontRun run;
                run.front = front;
                run.home = m_folder.filePath(QStringLiteral("run%1").arg(++m_runs));
                run.link = int(links.size());
                links.append({run.home + QStringLiteral("/module"), c.fault.options});
                fronts.append(std::move(run));
            }
            runs.append(std::move(fronts));
        }
        for (QList<FrontRun> &fronts : runs) {
            for (FrontRun &run : fronts)
                QDir().mkpath(run.home + QStringLiteral("/config/Holvar"));
        }
        ModsimProcess modsim;
        ASSERT_TRUE(modsim.start(links, 10000));
        for (qsizetype i = 0; i < wave.size(); ++i) {
            for (FrontRun &run : runs[i])
                start(wave[i], run, links[run.link].path);
        }
        for (qsizetype i = 0; i < wave.size(); ++i) {
            for (FrontRun &run : runs[i])
                check(wave[i], run, modsim);
        }
        modsim.stop();
    }

    void start(const Case &c, FrontRun &run, const QString &device)
    {
        const QString file = run.home + QStringLiteral("/unit.cfg");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.script.cfg);
        out.close();
        // The window finds its module through the port map; holvar is given the device.
        QSettings ports(run.home + QStringLiteral("/config/Holvar/ports.conf"),
                        QSettings::IniFormat);
        ports.beginGroup(QStringLiteral("Ports"));
        for (int com = 1; com <= 16; ++com)
            ports.setValue(QStringLiteral("COM%1").arg(com), com == 1 ? device : QString());
        ports.endGroup();
        ports.sync();

        run.process = std::make_shared<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), run.home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), run.home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run.process->setProcessEnvironment(environment);
        run.process->setWorkingDirectory(run.home);
        switch (run.front) {
        case Front::HolvarRun:
        case Front::HolvarTest:
            run.process->start(
                program("VERDICT_ORACLE_HOLVAR", HOLVAR_PROGRAM),
                {run.front == Front::HolvarRun ? QStringLiteral("run") : QStringLiteral("test"),
                 file, QStringLiteral("--port"), device, QStringLiteral("--json")});
            break;
        case Front::SessionLoad:
        case Front::SessionExecute:
            run.process->start(program("VERDICT_ORACLE_DRIVER", SESSION_DRIVER),
                               {run.front == Front::SessionLoad ? QStringLiteral("load")
                                                                : QStringLiteral("execute"),
                                file});
            break;
        }
    }

    // The station record of that id in the run's own records file: "outcome verdict", or
    // empty when there is none.
    QString recordOf(const FrontRun &run, const QString &id, QString *sku, int *records)
    {
        const QString path = run.home + QStringLiteral("/data/Holvar/records.sqlite");
        *records = 0;
        if (!QFile::exists(path))
            return {};
        const QString name = QStringLiteral("oracle%1").arg(++m_connections);
        QString found;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) {
                QSqlQuery query(db);
                query.exec(QStringLiteral("SELECT count(*) FROM records"));
                if (query.next())
                    *records = query.value(0).toInt();
                query.prepare(
                    QStringLiteral("SELECT outcome, verdict, sku FROM records WHERE id = ?"));
                query.addBindValue(id);
                if (query.exec() && query.next()) {
                    found = outcomeVerdict(query.value(0).toString(), query.value(1).toString());
                    *sku = query.value(2).toString();
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
        return found;
    }

    void check(const Case &c, FrontRun &run, const ModsimProcess &modsim)
    {
        QProcess &process = *run.process;
        const bool ended = process.waitForFinished(90000);
        const QByteArray out = process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        const QStringList allowed = expectedFor(c, run.front);
        QStringList wrong;
        const auto expect = [&](bool holds, const QString &what) {
            if (!holds)
                wrong.append(what);
        };
        expect(ended && process.exitStatus() == QProcess::NormalExit, QStringLiteral("ended"));
        const QJsonObject json = QJsonDocument::fromJson(out).object();
        QString got;
        QString sku;
        int records = 0;
        switch (run.front) {
        case Front::HolvarRun:
        case Front::HolvarTest: {
            const int status = process.exitCode();
            const QString id = json[QLatin1String("recordId")].toString();
            got = id.isEmpty() ? QString() : recordOf(run, id, &sku, &records);
            if (status == 3 && id.isEmpty())
                got = Refused;
            expect(statusOf(got) == status, QStringLiteral("exit status %1").arg(status));
            expect(json[QLatin1String("exitStatus")].toInt() == status,
                   QStringLiteral("JSON exit status"));
            expect(json[QLatin1String("verdict")].toString() == wordOf(status),
                   QStringLiteral("JSON verdict ") + json[QLatin1String("verdict")].toString());
            if (run.front == Front::HolvarTest) {
                const QJsonValue banner = json[QLatin1String("banner")];
                expect(got == Refused ? banner.isNull()
                                      : banner.toString() == (got.endsWith(QLatin1String(" pass"))
                                                                  ? QLatin1String("OK")
                                                                  : QLatin1String("FAIL")),
                       QStringLiteral("banner ") + banner.toString());
            }
            if (got == Refused) {
                expect(records == 0, QStringLiteral("no record"));
                expect(modsim.receivedFrames(run.link).isEmpty(), QStringLiteral("nothing sent"));
            }
            break;
        }
        case Front::SessionLoad: {
            got = outcomeVerdict(json[QLatin1String("outcome")].toString(),
                                 json[QLatin1String("verdict")].toString());
            const QString banner = json[QLatin1String("banner")].toString();
            expect(banner == (got.endsWith(QLatin1String(" pass")) ? QLatin1String("OK")
                                                                   : QLatin1String("FAIL")),
                   QStringLiteral("banner ") + banner);
            const QString stored =
                recordOf(run, json[QLatin1String("recordId")].toString(), &sku, &records);
            expect(stored == got, QStringLiteral("record ") + stored);
            break;
        }
        case Front::SessionExecute:
            got = outcomeVerdict(json[QLatin1String("outcome")].toString(),
                                 json[QLatin1String("verdict")].toString());
            break;
        }
        expect(allowed.contains(got), QStringLiteral("verdict"));
        // The SKU of a test that reached its configuration is the "$" line's, whatever
        // its length.
        if (isTest(run.front) && got != Refused && !got.startsWith(QLatin1String("no module")))
            expect(sku == c.script.sku, QStringLiteral("SKU '%1'").arg(sku));
        if (wrong.isEmpty())
            return;
        ADD_FAILURE() << "case " << c.number << ", " << qPrintable(frontName(run.front)) << ", "
                      << qPrintable(c.fault.name) << ": expected "
                      << qPrintable(allowed.join(QLatin1String(" | "))) << ", got '"
                      << qPrintable(got) << "'; wrong: " << qPrintable(wrong.join(", "))
                      << "\nconfiguration:\n"
                      << c.script.cfg.toStdString() << "\nstandard output: " << out.toStdString()
                      << "\nstandard error: " << err.toStdString();
    }

    QTemporaryDir &m_folder;
    int m_runs = 0;
    int m_connections = 0;
};

TEST(VerdictOracle, EveryFrontEndReachesTheRuleOnGeneratedCases)
{
    const int count = environmentNumber("VERDICT_ORACLE_CASES", 24);
    const quint32 seed = quint32(environmentNumber("VERDICT_ORACLE_SEED", 26));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QElapsedTimer clock;
    clock.start();
    QList<Case> cases = generateCases(seed, count);
    // One case again, by its number, to look at it alone.
    if (const int only = environmentNumber("VERDICT_ORACLE_ONLY", 0); only > 0)
        cases = cases.mid(only - 1, 1);
    Oracle(folder).run(cases);
    std::cout << "verdict oracle: " << count << " cases x " << AllFronts.size()
              << " front ends, seed " << seed << ", " << clock.elapsed() / 1000.0 << " s\n";
}

// The cases that passed before the verdict had one rule, each once by name.
TEST(VerdictOracle, TheNamedCasesFailOrAreRefused)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Oracle(folder).run(namedCases());
}

// A module that failed keeps its own status over a record that could not be stored, for
// one module and for the rack's overall status.
TEST(VerdictOracle, AFailedModulesStatusWinsOverAMissingRecord)
{
    using Holvar::ExitStatus;
    const struct
    {
        ExitStatus a, b, worse;
    } cases[] = {
        {ExitStatus::RecordNotStored, ExitStatus::ModuleFailed, ExitStatus::ModuleFailed},
        {ExitStatus::ModuleFailed, ExitStatus::RecordNotStored, ExitStatus::ModuleFailed},
        {ExitStatus::RecordNotStored, ExitStatus::NoModule, ExitStatus::NoModule},
        {ExitStatus::RecordNotStored, ExitStatus::BadInput, ExitStatus::BadInput},
        {ExitStatus::Success, ExitStatus::RecordNotStored, ExitStatus::RecordNotStored},
        {ExitStatus::NoModule, ExitStatus::Interrupted, ExitStatus::Interrupted},
        {ExitStatus::ModuleFailed, ExitStatus::NoModule, ExitStatus::NoModule},
    };
    for (const auto &c : cases)
        EXPECT_EQ(int(Holvar::worse(c.a, c.b)), int(c.worse)) << int(c.a) << " " << int(c.b);
    EXPECT_EQ(Holvar::withRecord(ExitStatus::ModuleFailed, false), ExitStatus::ModuleFailed);
    EXPECT_EQ(Holvar::withRecord(ExitStatus::Success, false), ExitStatus::RecordNotStored);
}

} // namespace
