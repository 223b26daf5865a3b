/*
 * Holds the fixed texts of the dashboard server and of the records report as inline const
 * QStrings, so every file that includes this header shares one definition of each. Texts with %1
 * or %2 are templates that callers fill with QString::arg: a host and port for the serving lines,
 * the listen address for the refusal and the warnings. The definitions list is written in the same
 * words on the overview page and in the README, so changing a counting rule here changes both.
 */
#pragma once

#include <QString>
#include <QStringList>

// The texts of "holvar serve" and of "holvar records report", in one place.
namespace Holvar::DashboardTexts {

// %1 is the host and %2 the port. ServingTls below is the same line with https.
inline const QString Serving = QStringLiteral("Serving http://%1:%2/");
inline const QString ServingTls = QStringLiteral("Serving https://%1:%2/");
// The reason given for refusing a token without TLS. It names the same keys, Certificate, Key and
// Plaintext, that DashboardSettings::load accepts, so renaming a setting means changing this text
// too.
inline const QString TokenInClear = QStringLiteral(
    "the dashboard would listen on %1 with its access token but without TLS, so the token "
    "and the records would cross the network in clear; set Certificate and Key in the "
    "[Dashboard] section of records.conf (or Plaintext=yes to allow it)");
// Shown when Plaintext=yes has allowed what TokenInClear would otherwise refuse.
inline const QString PlaintextWarning = QStringLiteral(
    "Warning: the dashboard listens on %1 without TLS (Plaintext=yes): its access token and "
    "the records cross the network in clear.");
// This warning and ReachableWithToken differ by whether a Token is set, as their texts say. Only
// the first one tells how to require a token.
inline const QString ReachableWarning = QStringLiteral(
    "Warning: the dashboard listens on %1 and is reachable from the network; set Token in the "
    "[Dashboard] section of records.conf to require an access token.");
inline const QString ReachableWithToken = QStringLiteral(
    "Warning: the dashboard listens on %1 and is reachable from the network; every request "
    "needs the access token.");

// The dashboard's title.
inline const QString Title = QStringLiteral("Holvar line: yield and traceability");

// How the figures are counted: on the overview and in the README.
inline const QStringList Definitions{
    QStringLiteral("A unit is a serial number."),
    QStringLiteral("A test counts toward yield when it reached a verdict on the module: outcome "
                   "complete, or device lost (the module lost during the test, the unit's "
                   "failure)."),
    QStringLiteral("Runs that ended before a verdict (bad input, no module, error, cancelled or "
                   "aborted, interrupted) are incomplete runs: counted per period, SKU and "
                   "station and listed with their outcome, they never change a unit's first or "
                   "last test. Tests still in progress do not count yet."),
    QStringLiteral("First-pass yield = units whose first test passed / units tested."),
    QStringLiteral("Final yield = units whose last test passed / units tested."),
    QStringLiteral("Retests: a unit tested again (the same day or weeks later) is one unit; "
                   "its first and last test are taken within the period shown, so a retest "
                   "after the period does not change it."),
    QStringLiteral("Per SKU, per station and per day, a unit's first and last test are its first "
                   "and last test there: a unit tested at two stations counts once at each and "
                   "once in the total."),
    QStringLiteral("Runs without a serial count in runs (and in incomplete runs) and in no unit "
                   "figure; runs without a SKU count under (none)."),
    QStringLiteral("Runs counts every finished test run, incomplete ones included."),
    QStringLiteral("The period is whole days of the zone shown, the last day included; "
                   "the URL's until is the day after the last."),
    QStringLiteral("The Pareto counts failed checks (fail, no reply, error) by context and "
                   "address, and failed update phases by name; phases that never ran do not "
                   "count."),
};

// How "records report" counts, under its heading.
inline const QString ReportCounting = QStringLiteral(
    "Counted: tests that reached a verdict (complete, device lost); runs that ended before "
    "are incomplete runs, apart.");

// The columns of "records report".
inline const QStringList ReportColumns{QStringLiteral("KEY"),        QStringLiteral("UNITS"),
                                       QStringLiteral("FIRST PASS"), QStringLiteral("FINAL"),
                                       QStringLiteral("RUNS"),       QStringLiteral("INCOMPLETE")};

} // namespace Holvar::DashboardTexts
