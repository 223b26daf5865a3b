/*
 * Checks the serve command and the records commands against a records file, which most tests make
 * fresh with makeRecords. expectedYield works out each group's yield counts from the listed
 * records. servedYield turns the API's yield rows into the same Figures and checks each yield
 * against its counts, so a test can compare both with a hand-written table. Each test that serves
 * starts serve, takes its URL from startServe, talks to it through httpRequest or the browser
 * helpers, and ends with stopServe, expecting status 0. The other tests run the program through
 * holvar and check its status and standard error.
 */
#include "tests/dashboard/dashboardsupport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <unistd.h>

// The dashboard over the station's records file: its figures against those worked out here
// from the records themselves, its pages in a real browser, and what it refuses.

namespace {

// The yield figures worked out from the listed records, the slow and obvious way.
struct Figures
{
    // units counts distinct serials with a test that reached a verdict. runs counts every finished
    // test record, incomplete ones included. The defaulted equality lets whole maps of Figures be
    // compared with EXPECT_EQ.
    qint64 units = 0, firstPassed = 0, finalPassed = 0, runs = 0, incomplete = 0;
    bool operator==(const Figures &) const = default;
};

// Groups each finished test under its key and, within that, under its serial. The inner map is
// keyed by start time followed by id, so the map's order is the order the tests started in, and
// two tests that start at the same instant still stay separate. The first entry's verdict then
// gives first pass and the last entry's gives final pass.
std::map<QString, Figures> expectedYield(const QJsonArray &records, const QString &by)
{
    // group -> serial -> tests in the order they started
    std::map<QString, std::map<QString, std::map<QString, QString>>> tests;
    std::map<QString, Figures> figures;
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        // Only test records count, and a test still in progress counts nowhere, not even as a run.
        if (record["kind"] != "test" || record["outcome"] == "in progress")
            continue;
        const QString started = record["started"].toString();
        // For the day grouping the key is the first ten characters of the start time, its date
        // part.
        const QString key = by == "day" ? started.left(10) : record[by].toString();
        // The run is counted before the outcome is checked, so incomplete runs are also included
        // in runs.
        ++figures[key].runs;
        // Only a test that reached a verdict on the module counts toward yield.
        if (record["outcome"] != "complete" && record["outcome"] != "device lost") {
            ++figures[key].incomplete;
            continue;
        }
        const QString serial = record["serial"].toString();
        // A test without a serial stays a run only and adds no unit.
        if (!serial.isEmpty())
            tests[key][serial][started + record["id"].toString()] = record["verdict"].toString();
    }
    for (const auto &[key, units] : tests) {
        for (const auto &[serial, verdicts] : units) {
            ++figures[key].units;
            // The comparison adds 0 or 1. For SN-2, which failed and then passed, firstPassed
            // gains 0 and finalPassed gains 1.
            figures[key].firstPassed += verdicts.begin()->second == "pass";
            figures[key].finalPassed += verdicts.rbegin()->second == "pass";
        }
    }
    return figures;
}

// Fills the same shape from the API's rows, keyed by each row's key, and checks the yields against
// the counts on the way.
std::map<QString, Figures> servedYield(const QJsonArray &rows)
{
    std::map<QString, Figures> figures;
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        const qint64 units = row["units"].toInteger();
        Figures &f = figures[row["key"].toString()];
        f = {units, row["firstPassUnits"].toInteger(), row["finalPassUnits"].toInteger(),
             row["runs"].toInteger(), row["incompleteRuns"].toInteger()};
        // The yields are the counts' fractions; none without a unit.
        if (units == 0) {
            // With no units there is no fraction, so the yield must be JSON null rather than 0.
            EXPECT_TRUE(row["firstPassYield"].isNull());
        } else {
            EXPECT_DOUBLE_EQ(row["firstPassYield"].toDouble(), double(f.firstPassed) / units);
            EXPECT_DOUBLE_EQ(row["finalYield"].toDouble(), double(f.finalPassed) / units);
        }
    }
    return figures;
}

// The SHA-256 of the whole file in hex. A failed open is reported but not fatal, and the digest is
// then that of an empty read.
QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

} // namespace

TEST_F(DashboardTest, FiguresMatchTheRecordsInTheApiAndTheReport)
{
    ASSERT_NO_FATAL_FAILURE(makeRecords());
    const QJsonArray records = listRecords({});
    // The shared records hold six records of every kind; the figures below rest on exactly these.
    ASSERT_EQ(records.size(), 6);
    // All the tests come from one station, so the first record names it.
    const QString station = records[0]["station"].toString();
    // The day grouping is in UTC, so today's key is the UTC date.
    const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);

    QProcess serve;
    // Port 0 lets the system choose a free port; startServe returns the URL actually served.
    const QString url = startServe(serve, {"--listen", "127.0.0.1:0", "--records", recordsFile()});
    ASSERT_FALSE(url.isEmpty());

    // SN-2 failed first and passed its retest; the test without a serial is a run only.
    const struct
    {
        QString by;
        std::map<QString, Figures> known;
    } groups[] = {
        {"sku", {{"KM220-A", {2, 1, 2, 4, 0}}, {"KM330-B", {1, 0, 0, 1, 0}}}},
        {"station", {{station, {3, 1, 2, 5, 0}}}},
        {"day", {{today, {3, 1, 2, 5, 0}}}},
    };
    for (const auto &group : groups) {
        SCOPED_TRACE(group.by.toStdString());
        const HttpAnswer answer = httpRequest("GET", url + "api/yield?by=" + group.by);
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        EXPECT_EQ(answer.headers["content-type"], "application/json");
        const auto served = servedYield(jsonArray(answer));
        // The served figures must equal both the independent computation and the hand-written
        // table, so an error shared by the server and expectedYield still shows.
        EXPECT_EQ(served, expectedYield(records, group.by));
        EXPECT_EQ(served, group.known);

        // The report prints the same figures from the same queries.
        const HolvarResult report =
            holvar({"records", "report", "--by", group.by, "--json", "--records", recordsFile()});
        ASSERT_EQ(report.status, 0) << report.err.toStdString();
        const QJsonObject reported = QJsonDocument::fromJson(report.out).object();
        // The report's yield array must match the API's raw rows, not just the counts.
        EXPECT_EQ(reported["yield"].toArray(), jsonArray(answer));
        EXPECT_EQ(reported["total"]["units"].toInteger(), 3);
        EXPECT_EQ(reported["total"]["runs"].toInteger(), 5);
        EXPECT_EQ(reported["total"]["incompleteRuns"].toInteger(), 0);
    }

    // Failed checks by context and address, and the update's failed verify, most first.
    const HttpAnswer pareto = httpRequest("GET", url + "api/pareto");
    ASSERT_EQ(pareto.status, 200);
    QStringList failures;
    for (const QJsonValue &row : jsonArray(pareto))
        failures << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(row["kind"].toString(), row["context"].toString(),
                             row["address"].toString(), row["phase"].toString())
                        .arg(row["failures"].toInteger());
    // Empty fields leave runs of spaces in the joined text. A check row has no phase, so two
    // spaces come before its count, and the phase row has neither context nor address.
    EXPECT_EQ(failures,
              QStringList({"check B4/00 0010  2", "check B4/00 0011  1", "phase   verify 1"}));

    // A unit's history, oldest first, the hostile serial too (its path percent-encoded).
    for (const QString &serial : {QStringLiteral("SN-2"), HostileSerial}) {
        SCOPED_TRACE(serial.toStdString());
        const HttpAnswer answer = httpRequest(
            "GET", url + "api/units/" + QString::fromLatin1(QUrl::toPercentEncoding(serial)));
        ASSERT_EQ(answer.status, 200);
        QStringList served, listed;
        for (const QJsonValue &row : jsonArray(answer)) {
            EXPECT_EQ(row["serial"].toString(), serial);
            EXPECT_EQ(row["kind"].toString(), "test");
            served << row["id"].toString() + ' ' + row["verdict"].toString();
        }
        for (const QJsonValue &record : listRecords({"--serial", serial}))
            listed.prepend(record["id"].toString() + ' ' + record["verdict"].toString());
        EXPECT_EQ(served, listed);
    }

    // The terminal's report, in words.
    const HolvarResult text = holvar({"records", "report", "--records", recordsFile()});
    ASSERT_EQ(text.status, 0) << text.err.toStdString();
    // 50.0 % is 1 of 2 KM220-A units passing first. In the total, 33.3 % is 1 of 3 and 66.7 % is 2
    // of 3.
    EXPECT_TRUE(text.out.contains("KM220-A  2      50.0 %      100.0 %  4"))
        << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("total    3      33.3 %      66.7 %   5"))
        << text.out.toStdString();
    EXPECT_EQ(stopServe(serve, SIGTERM), 0);
}

TEST_F(DashboardTest, PagesInTheBrowserShowTheRecordsAsText)
{
    ASSERT_NO_FATAL_FAILURE(makeRecords());
    QProcess serve;
    const QString url = startServe(serve, {"--listen", "127.0.0.1:0", "--records", recordsFile()});
    ASSERT_FALSE(url.isEmpty());

    const BrowserPage overview = browserDom(url);
    ASSERT_TRUE(overview.loaded);
    const QString &dom = overview.dom;
    EXPECT_TRUE(dom.contains("<b id=\"units\"><a href=\"/units?result=all\">3</a></b>"))
        << dom.toStdString();
    EXPECT_TRUE(dom.contains("<b id=\"first-pass-yield\"><a href=\"/units?result=first-fail\">"
                             "33.3&nbsp;%</a></b>"));
    EXPECT_TRUE(dom.contains("<b id=\"final-yield\"><a href=\"/units?result=final-fail\">"
                             "66.7&nbsp;%</a></b>"));
    EXPECT_TRUE(dom.contains("<b id=\"runs\"><a href=\"/units?result=all\">5</a></b>"));
    EXPECT_TRUE(dom.contains("<b id=\"incomplete-runs\"><a href=\"/units?result=incomplete\">"
                             "0</a></b>"));
    EXPECT_TRUE(dom.contains("<td><a href=\"/?sku=KM220-A\">KM220-A</a></td><td class=\"n\">"
                             "<a href=\"/units?sku=KM220-A&amp;result=all\">2</a></td>"));
    // Each day's units tested as text; the days before, without tests, a dash.
    EXPECT_TRUE(dom.contains("text-anchor=\"middle\">3</text>"));
    EXPECT_TRUE(dom.contains("class=\"day-empty\""));
    // The live station: its last record's outcome spelled out, and its six runs of the hour.
    EXPECT_TRUE(dom.contains("<td>complete</td><td class=\"fail\">fail</td>"));
    EXPECT_TRUE(dom.contains("<td class=\"n\">6</td></tr></tbody></table></div><p><small>A "
                             "station is marked silent after 30 min"));
    EXPECT_TRUE(dom.contains("<meta http-equiv=\"refresh\" content=\"30\">"));
    EXPECT_TRUE(dom.contains("First-pass yield = units whose first test passed / units tested."));
    EXPECT_TRUE(dom.contains("<svg")); // the charts, drawn on the server
    // The hostile serial is a station's last unit: text, never an element.
    EXPECT_TRUE(dom.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    // No "<script" anywhere means the serial could only have appeared escaped, as the line above
    // checks.
    EXPECT_FALSE(dom.contains("<script")) << dom.toStdString();

    // The unit's page and a record's page.
    const QString hostilePath =
        "units/" + QString::fromLatin1(QUrl::toPercentEncoding(HostileSerial));
    const BrowserPage unit = browserDom(url + hostilePath);
    ASSERT_TRUE(unit.loaded);
    EXPECT_TRUE(unit.dom.contains("<span id=\"serial\">&lt;script&gt;alert(1)&lt;/script&gt;"))
        << unit.dom.toStdString();
    EXPECT_FALSE(unit.dom.contains("<script"));
    const QJsonArray failed = listRecords({"--serial", HostileSerial});
    ASSERT_EQ(failed.size(), 1);
    const QString id = failed[0]["id"].toString();
    // The unit page links to the single record listed for the hostile serial.
    EXPECT_TRUE(unit.dom.contains("href=\"/records/" + id + "\""));
    const BrowserPage record = browserDom(url + "records/" + id);
    ASSERT_TRUE(record.loaded);
    EXPECT_TRUE(record.dom.contains("<td>V</td><td>B4/00</td><td>0011</td><td>000000</td>"
                                    "<td>B40011</td><td class=\"fail\">fail</td>"))
        << record.dom.toStdString();
    EXPECT_TRUE(record.dom.contains("<pre id=\"log\">"));

    // What the supervisor sees: a picture of the overview.
    const QString png = path("overview.png");
    ASSERT_TRUE(browserScreenshot(url, png));
    QFile picture(png);
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    // The file must start with the PNG signature, which shows a real image was written.
    EXPECT_TRUE(picture.read(8).startsWith("\x89PNG"));
    // SIGINT must end the server as cleanly as SIGTERM does in the other tests.
    EXPECT_EQ(stopServe(serve, SIGINT), 0);
}

TEST_F(DashboardTest, OnlyReadsAndAnswersWrongRequestsPlainly)
{
    ASSERT_NO_FATAL_FAILURE(makeRecords());
    // The file's digest is taken before serving and compared after the server stops, which shows
    // serving leaves the records file unchanged.
    const QByteArray before = fileDigest(recordsFile());
    QProcess serve;
    const QString url = startServe(serve, {"--listen", "127.0.0.1:0", "--records", recordsFile()});
    ASSERT_FALSE(url.isEmpty());

    // Five methods on two paths make ten requests; each must be refused with 405 and name the
    // allowed methods.
    for (const QByteArray method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
        for (const QString &where : {QStringLiteral(""), QStringLiteral("api/yield")}) {
            const HttpAnswer answer = httpRequest(method, url + where);
            EXPECT_EQ(answer.status, 405) << method.constData() << ' ' << where.toStdString();
            EXPECT_EQ(answer.headers["allow"], "GET, HEAD");
        }
    }
    // HEAD: the GET answer's headers and length, no body.
    const HttpAnswer get = httpRequest("GET", url + "api/yield");
    const HttpAnswer head = httpRequest("HEAD", url + "api/yield");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.isEmpty());
    // HEAD must report the length the GET body has while sending no body.
    EXPECT_EQ(head.headers["content-length"], QByteArray::number(get.body.size()));
    // The pages run no script and fetch nothing from elsewhere.
    EXPECT_TRUE(get.headers["content-security-policy"].startsWith("default-src 'none'"));

    const struct
    {
        const char *path;
        int status;
    } wrong[] = {
        {"?since=2026-13-01", 400},
        {"api/yield?since=2026-12-10&until=2026-12-01", 400},
        {"api/yield?by=operator", 400},
        {"nothing/here", 404},
        {"units/nobody", 404},
        {"records/not-an-id", 404},
        {"records/00000000-0000-0000-0000-000000000000", 404},
    };
    for (const auto &c : wrong)
        EXPECT_EQ(httpRequest("GET", url + c.path).status, c.status) << c.path;
    EXPECT_EQ(stopServe(serve, SIGTERM), 0);
    EXPECT_EQ(fileDigest(recordsFile()), before);
}

TEST_F(DashboardTest, AccessTokenWhenSetAndTheWarningOffLoopback)
{
    ASSERT_NO_FATAL_FAILURE(makeRecords());
    {
        QSettings settings(QSettings::UserScope, "Holvar", "records");
        // The token and the permission to serve plain HTTP off this computer both come from the
        // user's settings.
        settings.setValue("Dashboard/Token", "s3cret-token");
        // Off this computer without TLS only when said so; the token is the owner's alone.
        settings.setValue("Dashboard/Plaintext", "yes");
        settings.sync();
        // The settings file is made readable by its owner only, as a file holding the token needs
        // to be.
        QFile::setPermissions(settings.fileName(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QProcess serve;
    // Listening on every interface is what triggers the network warning checked at the end.
    const QString url = startServe(serve, {"--listen", "0.0.0.0:0", "--records", recordsFile()});
    ASSERT_FALSE(url.isEmpty());
    // The server is reached over loopback although it listens on every interface.
    const QString local = QString(url).replace("0.0.0.0", "127.0.0.1");
    // Without a token every request gets 401.
    EXPECT_EQ(httpRequest("GET", local).status, 401);
    EXPECT_EQ(
        httpRequest("GET", local + "api/yield", {{"Authorization", "Bearer s3cret-token"}}).status,
        200);
    // Given once in the address, the browser keeps it for the links, and the address is
    // given again without it.
    const HttpAnswer first = httpRequest("GET", local + "?token=s3cret-token");
    // A token given in the URL is answered with a redirect to "/", so the token leaves the address
    // bar. A cookie marked HttpOnly carries it on from there.
    EXPECT_EQ(first.status, 303);
    EXPECT_EQ(first.headers["location"], "/");
    EXPECT_FALSE(first.body.contains("s3cret-token"));
    EXPECT_TRUE(first.headers["set-cookie"].startsWith("holvar_token=s3cret-token; HttpOnly"));
    EXPECT_EQ(
        httpRequest("GET", local + "units/SN-1", {{"Cookie", "holvar_token=s3cret-token"}}).status,
        200);
    // A wrong bearer token is refused like a missing one.
    EXPECT_EQ(httpRequest("GET", local + "api/yield", {{"Authorization", "Bearer wrong"}}).status,
              401);
    EXPECT_EQ(stopServe(serve, SIGTERM), 0);
    const QString err = QString::fromUtf8(serve.readAllStandardError());
    EXPECT_TRUE(err.contains("is reachable from the network")) << err.toStdString();
    // The warning may not repeat the token.
    EXPECT_FALSE(err.contains("s3cret-token"));
}

TEST_F(DashboardTest, RefusesWhatItCannotServe)
{
    // Bytes that are not a database file, so opening it as records must fail.
    writeFile("not-records.sqlite", QByteArray(4096, 'G'));
    const struct
    {
        QStringList arguments;
        int status;
        const char *says;
    } cases[] = {
        {{"--listen", "somewhere"}, 2, "--listen must be HOST:PORT"},
        {{"--records", "missing.sqlite"}, 5, "there is no such file"},
        {{"--records", "not-records.sqlite"}, 5, "cannot read the records file"},
    };
    for (const auto &c : cases) {
        const HolvarResult result = holvar(QStringList{"serve"} + c.arguments, 30000);
        // Each refusal has its own exit status: 2 for a malformed argument, 5 for a records file
        // that cannot be used.
        EXPECT_EQ(result.status, c.status) << c.says;
        EXPECT_TRUE(result.err.contains(c.says)) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
    }
    // No file appears where there was none.
    EXPECT_FALSE(QFile::exists(path("missing.sqlite")));
}

namespace {
// The links of a page, decoded from its HTML.
QStringList links(const QString &html)
{
    // Static, so the pattern is compiled once. Only &amp; is decoded, which is enough for the
    // query strings these links carry.
    static const QRegularExpression href("href=\"([^\"]*)\"");
    QStringList found;
    for (auto it = href.globalMatch(html); it.hasNext();)
        found << it.next().captured(1).replace("&amp;", "&");
    return found;
}

// The serials a drill-down lists, in its order.
QStringList listedUnits(const QString &html)
{
    // Each drill-down row starts with a link to the unit's page whose text is the serial.
    static const QRegularExpression unit("<tr><td><a href=\"/units/[^\"]*\">([^<]*)</a>");
    QStringList found;
    for (auto it = unit.globalMatch(html); it.hasNext();)
        found << it.next().captured(1);
    return found;
}
} // namespace

TEST_F(DashboardTest, FiltersDrillDownAndCsvFollowThePagesLinks)
{
    ASSERT_NO_FATAL_FAILURE(makeRecords());
    QProcess serve;
    const QString url = startServe(serve, {"--listen", "127.0.0.1:0", "--records", recordsFile()});
    ASSERT_FALSE(url.isEmpty());
    const QString station = listRecords({}).at(0)["station"].toString();
    const QDate today = QDateTime::currentDateTime().date();
    // The page's links start with "/", so the URL's trailing slash is dropped before joining them.
    const QString base = url.chopped(1);

    // One SKU, in the browser: its two units, SN-2's first test failed.
    const BrowserPage filtered = browserDom(url + "?sku=KM220-A");
    ASSERT_TRUE(filtered.loaded);
    EXPECT_TRUE(filtered.dom.contains(">2</a></b>")) << filtered.dom.toStdString();
    EXPECT_TRUE(filtered.dom.contains("SKU KM220-A"));
    EXPECT_TRUE(filtered.dom.contains("value=\"KM220-A\""));

    // The form's last day included becomes the URL's until, the day after.
    const HttpAnswer form = httpRequest("GET", url + "?since=" + today.toString(Qt::ISODate) +
                                                   "&last=" + today.toString(Qt::ISODate) +
                                                   "&sku=KM220-A&station=&tz=");
    // The form's inclusive last day becomes an exclusive until one day later, and the empty
    // station and tz fields are left out of the redirect.
    EXPECT_EQ(form.status, 303);
    EXPECT_EQ(form.headers["location"], ("/?since=" + today.toString(Qt::ISODate) + "&until=" +
                                         today.addDays(1).toString(Qt::ISODate) + "&sku=KM220-A")
                                            .toLatin1());

    // Every kind of link the filtered page makes, followed: the units (or runs) behind it.
    const QStringList all = links(filtered.dom);
    // Returns the first link that contains every part. When none does, it records a non-fatal
    // failure and returns an empty link, so the test goes on.
    auto linkWith = [&](const QStringList &parts) {
        for (const QString &link : all)
            if (std::all_of(parts.begin(), parts.end(),
                            [&](const QString &part) { return link.contains(part); }))
                return link;
        ADD_FAILURE() << "no link with " << parts.join(" and ").toStdString();
        return QString();
    };
    const QString day = today.toString(Qt::ISODate);
    const struct
    {
        const char *what;
        QStringList parts;
        QStringList units;
    } drills[] = {
        {"a count", {"/units?", "result=first-fail"}, {"SN-2"}},
        {"a day's bar", {"since=" + day, "result=first-fail"}, {"SN-2"}},
        {"a day's count", {"since=" + day, "result=all"}, {"SN-1", "SN-2"}},
        {"a SKU row", {"sku=KM220-A&result=all"}, {"SN-1", "SN-2"}},
        {"a station row", {"station=" + station, "result=final-fail"}, {}},
    };
    for (const auto &drill : drills) {
        SCOPED_TRACE(drill.what);
        const QString link = linkWith(drill.parts);
        // The SKU filter must carry over into every link built from the filtered page.
        EXPECT_TRUE(link.contains("sku=KM220-A")) << link.toStdString(); // the filter stays
        const HttpAnswer page = httpRequest("GET", base + link);
        ASSERT_EQ(page.status, 200) << link.toStdString();
        EXPECT_EQ(listedUnits(QString::fromUtf8(page.body)), drill.units) << link.toStdString();
    }
    // A Pareto row opens the runs that failed there; without the filter, the hostile
    // serial's test is one of them.
    const BrowserPage whole = browserDom(url);
    ASSERT_TRUE(whole.loaded);
    // Run at once: the first link on the unfiltered page that filters on address 0011, or empty
    // when there is none.
    const QString pareto = [&] {
        for (const QString &link : links(whole.dom))
            if (link.contains("address=0011"))
                return link;
        return QString();
    }();
    ASSERT_FALSE(pareto.isEmpty()) << whole.dom.toStdString();
    const BrowserPage failed = browserDom(base + pareto);
    ASSERT_TRUE(failed.loaded);
    // The failed check at 0011 has one run, and it is the hostile serial's, shown escaped.
    EXPECT_TRUE(failed.dom.contains("<span id=\"count\">1</span> runs"))
        << failed.dom.toStdString();
    EXPECT_TRUE(failed.dom.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));

    // What is on screen, as CSV: the page's tables and the units list, linked from them.
    EXPECT_TRUE(filtered.dom.contains("format=csv&amp;table=sku"));
    const HttpAnswer skuCsv = httpRequest("GET", url + "?format=csv&table=sku");
    EXPECT_EQ(skuCsv.headers["content-type"], "text/csv; charset=utf-8");
    // The yields have four decimals and the lines end in CRLF. KM220-A's 0.5000 and 1.0000 are 1
    // of 2 and 2 of 2.
    EXPECT_EQ(skuCsv.body, "sku,units,first_pass_yield,final_yield,first_pass_units,"
                           "final_pass_units,runs,incomplete_runs\r\n"
                           "KM220-A,2,0.5000,1.0000,1,2,4,0\r\n"
                           "KM330-B,1,0.0000,0.0000,0,0,1,0\r\n");
    const HttpAnswer paretoCsv = httpRequest("GET", url + "?format=csv&table=pareto");
    EXPECT_TRUE(paretoCsv.body.startsWith("kind,context,address,phase,failures\r\n"
                                          "check,B4/00,0010,,2\r\n"))
        << paretoCsv.body.toStdString();
    const QString unitsPage =
        QString::fromUtf8(httpRequest("GET", base + linkWith({"sku=KM220-A&result=all"})).body);
    const QString unitsCsvLink = [&] {
        for (const QString &link : links(unitsPage))
            if (link.contains("format=csv"))
                return link;
        return QString();
    }();
    EXPECT_TRUE(unitsCsvLink.contains("result=all")) << unitsCsvLink.toStdString();
    const HttpAnswer unitsCsv = httpRequest("GET", base + unitsCsvLink);
    EXPECT_TRUE(unitsCsv.body.startsWith("serial,sku,first_started,"))
        << unitsCsv.body.toStdString();
    // Three CRLF-ended lines: the header, SN-1 and SN-2.
    EXPECT_EQ(unitsCsv.body.count("\r\n"), 3); // the header and SN-1, SN-2
    EXPECT_EQ(httpRequest("GET", url + "?format=csv&table=operators").status, 400);

    // Another zone: named on the page, kept by every link it makes to a page of ours.
    const HttpAnswer tokyo = httpRequest("GET", url + "?tz=Asia/Tokyo");
    ASSERT_EQ(tokyo.status, 200);
    EXPECT_TRUE(tokyo.body.contains("times and days in Asia/Tokyo"));
    for (const QString &link : links(QString::fromUtf8(tokyo.body)))
        EXPECT_TRUE(link.contains("tz=Asia%2FTokyo")) << link.toStdString();
    const HttpAnswer unitInTokyo = httpRequest("GET", url + "units/SN-1?tz=Asia/Tokyo");
    EXPECT_TRUE(unitInTokyo.body.contains("Started (Asia/Tokyo)"));
    // An unknown zone and an unknown result filter are both bad requests.
    EXPECT_EQ(httpRequest("GET", url + "?tz=Nowhere/Bogus").status, 400);
    EXPECT_EQ(httpRequest("GET", url + "units?result=best").status, 400);
    // The API stays in UTC unless asked.
    EXPECT_EQ(jsonArray(httpRequest("GET", url + "api/yield?by=day")).at(0)["key"].toString(),
              QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate));
    EXPECT_EQ(stopServe(serve, SIGTERM), 0);
}

TEST_F(DashboardTest, FitsAPhoneAndPrintsWithoutTheControls)
{
    ASSERT_NO_FATAL_FAILURE(makeRecords());
    QProcess serve;
    const QString url = startServe(serve, {"--listen", "127.0.0.1:0", "--records", recordsFile()});
    ASSERT_FALSE(url.isEmpty());
    const QString id = listRecords({"--serial", "SN-2"}).at(0)["id"].toString();
    // Nothing wider than the 390 px of the phone, but within a table's own scrolling box.
    const QString wider = QStringLiteral(
        "(() => { const w = document.documentElement.clientWidth; const wide = [];"
        " for (const e of document.querySelectorAll('body *')) {"
        " if (e.closest('.scroll') && !e.classList.contains('scroll')) continue;"
        " const r = e.getBoundingClientRect();"
        " if (r.right > w + 0.5 || r.left < -0.5) wide.push(e.tagName + '#' + e.id); }"
        " return JSON.stringify({scroll: document.documentElement.scrollWidth - w, wide}); })()");
    for (const QString &path : {QStringLiteral(""), QStringLiteral("units?result=all"),
                                QStringLiteral("units/SN-2"), "records/" + id}) {
        QString why;
        EXPECT_EQ(browserEvaluate(url + path, 390, false, wider, &why),
                  "{\"scroll\":0,\"wide\":[]}")
            << path.toStdString() << ": " << why.toStdString();
    }
    // On paper: no reload, no forms, no navigation, no links to files.
    QString why;
    // With print styles applied, each of the four selectors must compute to display none.
    EXPECT_EQ(browserEvaluate(url, 1280, true,
                              "['header', '#period', '.reload', '.csv'].map(s => "
                              "getComputedStyle(document.querySelector(s)).display).join()",
                              &why),
              "none,none,none,none")
        << why.toStdString();
    EXPECT_EQ(stopServe(serve, SIGTERM), 0);
}

TEST_F(DashboardTest, RecordsCommandsFailWhenStandardOutputRefusesTheirAnswer)
{
    ASSERT_NO_FATAL_FAILURE(makeRecords());
    const QString id = listRecords({"--serial", "SN-1"}).at(0)["id"].toString();
    // Runs in each child before it starts: standard output becomes /dev/full, so every write to it
    // fails with ENOSPC.
    childModifier = [] { ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO); };
    for (const QStringList &command :
         {QStringList{"list"}, QStringList{"list", "--json"}, QStringList{"show", id},
          QStringList{"export", "--format", "jsonl"}, QStringList{"export", "--format", "csv"},
          QStringList{"report"}, QStringList{"report", "--json"}, QStringList{"list", "--help"}}) {
        const HolvarResult full =
            holvar(QStringList{"records"} + command + QStringList{"--records", recordsFile()});
        // Each command, help included, must notice that its output was not written and exit with
        // status 3.
        EXPECT_EQ(full.status, 3) << command.join(' ').toStdString();
        EXPECT_TRUE(full.err.contains(
            "holvar: standard output: cannot be written: No space left on device"))
            << command.join(' ').toStdString() << ": " << full.err.toStdString();
    }
    // Cleared so that the children of later tests write normally.
    childModifier = nullptr;
}
