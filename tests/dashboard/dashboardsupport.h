#pragma once

#include "tests/holvar/holvarprocess.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <ostream>

// Readable texts in the tests' failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// What an HTTP request got back.
struct HttpAnswer
{
    int status = 0;
    QByteArray body;
    QMap<QByteArray, QByteArray> headers; // names in lower case
};

// An HTTP request from the test: any method, these headers.
HttpAnswer httpRequest(const QByteArray &method, const QString &url,
                       const QList<std::pair<QByteArray, QByteArray>> &headers = {});
QJsonArray jsonArray(const HttpAnswer &answer);

// Debian's chromium, headless, in a profile of its own that the call removes again.
struct BrowserPage
{
    bool loaded = false;
    QString dom; // the DOM after load, as --dump-dom writes it
};
// --dump-dom and --screenshot work through a script of chromium's own, so JavaScript stays
// on; the pages' own Content-Security-Policy runs none of theirs, so they are seen as with
// JavaScript off.
BrowserPage browserDom(const QString &url);
bool browserScreenshot(const QString &url, const QString &pngPath, int width = 1280,
                       int height = 1500);
// The page laid out at this width (a phone's 390 px) or for print, and a JavaScript
// expression's value in it, through chromium's DevTools pipe: DevTools evaluates even where
// the page's own policy runs no script. Empty with why set when the browser failed.
QString browserEvaluate(const QString &url, int width, bool print, const QString &expression,
                        QString *why);

// The station's records made by the real program against a simulated module, and the
// dashboard served over them. The runs: passes, fails, a retest, a test without a serial,
// a hostile serial, and an update whose verify fails.
class DashboardTest : public HolvarTest
{
protected:
    static const QString HostileSerial;

    // The runs' records in this test's data folder: a copy of those the test run made once
    // (test dashboard_records, folder DASHBOARD_RECORDS), or made here when the test
    // program runs on its own.
    void makeRecords();
    // The runs themselves, against the simulated modules.
    void runRecordRuns();
    QString recordsFile() const { return dataHome + "/Holvar/records.sqlite"; }
    // "holvar records list --json" with these filters.
    QJsonArray listRecords(const QStringList &filter);

    // Starts "holvar serve" with these arguments and waits for its "Serving" line; the url
    // it gave, or empty.
    QString startServe(QProcess &process, const QStringList &arguments);
    // Sends the signal and waits for the end; the exit status, or -1.
    static int stopServe(QProcess &process, int signal);
};
