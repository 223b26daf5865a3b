/*
 * Runs the "records report" subcommand. It parses the options into a grouping and a Records::Scope
 * (a period plus an optional SKU and station), opens a record source, runs the yield overview and
 * Pareto queries, and prints either one indented JSON object or two text tables. The source is
 * chosen in this order: a --records file, then the configured server, then the settings' path.
 * Option errors return Usage through usage(). A settings problem returns BadInput. A source that
 * will not open or a failing query returns RecordNotStored. Both queries finish before anything is
 * printed to out.
 */
#include "holvar/recordsreport.h"

#include "holvar/dashboardtexts.h"
#include "holvar/helptext.h"
#include "holvar/holvartexts.h"
#include "holvar/recordscommand.h"
#include "holvar/textoutput.h"
#include "records/recordqueries.h"
#include "records/recordsettings.h"
#include "records/recordsource.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>

namespace Holvar {

namespace RecordsCommand {

namespace {
// Header row of the yield table; yieldLine() fills the same six columns in the same order, so a
// column added here needs a matching cell there.
const QStringList Columns{QStringLiteral("KEY"),        QStringLiteral("UNITS"),
                          QStringLiteral("FIRST PASS"), QStringLiteral("FINAL"),
                          QStringLiteral("RUNS"),       QStringLiteral("INCOMPLETE")};
// Header row of the failure table, in the order of the cells built from each ParetoRow at the end
// of runRecordsReport.
const QStringList ParetoColumns{QStringLiteral("FAILURES"), QStringLiteral("KIND"),
                                QStringLiteral("CONTEXT"), QStringLiteral("ADDRESS"),
                                QStringLiteral("PHASE")};

// One decimal, so a fraction of 0.9234 prints as "92.3 %"; an empty optional prints "-" instead of
// a number.
QString percent(const std::optional<double> &fraction)
{
    return fraction ? QString::number(*fraction * 100.0, 'f', 1) + QStringLiteral(" %")
                    : QStringLiteral("-");
}

void printTable(const QList<QStringList> &rows, QTextStream &out)
{
    out << TextOutput::columns(rows);
}

// The key is passed apart from the row so that the whole period's row can be labelled "total"
// instead of by its own key.
QStringList yieldLine(const QString &key, const Records::YieldRow &row)
{
    return {key,
            QString::number(row.units),
            percent(row.firstPassYield()),
            percent(row.finalYield()),
            QString::number(row.runs),
            QString::number(row.incompleteRuns)};
}

// Every option and argument error of the report ends here, so each one gets the same pointer to
// the subcommand's help on standard error.
ExitStatus usage(QCommandLineParser &, QTextStream &err, const QString &why)
{
    TextOutput::problemTo(err, why);
    err << QString(HolvarText::TryCommandHelp).arg(QStringLiteral("records report")) << '\n';
    return ExitStatus::Usage;
}
} // namespace

ExitStatus runRecordsReport(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Yield per SKU, station or day and the most frequent failures."));
    HelpText::addHelpOption(parser);
    parser.addOptions({
        {QStringLiteral("since"),
         QStringLiteral("First day, YYYY-MM-DD (UTC; default 7 days "
                        "before --until)."),
         QStringLiteral("day")},
        {QStringLiteral("until"),
         QStringLiteral("Day after the last, YYYY-MM-DD (UTC; default tomorrow)."),
         QStringLiteral("day")},
        {QStringLiteral("by"), QStringLiteral("Group by sku, station or day (default sku)."),
         QStringLiteral("group"), QStringLiteral("sku")},
        {QStringLiteral("sku"),
         QStringLiteral("Only the tests of this SKU (\"(none)\" for tests without one)."),
         QStringLiteral("sku")},
        {QStringLiteral("station"), QStringLiteral("Only the tests of this station."),
         QStringLiteral("station")},
        {QStringLiteral("json"), QStringLiteral("Print JSON.")},
        {QStringLiteral("records"),
         QStringLiteral("Read this records file instead of the settings' server or file."),
         QStringLiteral("file")},
    });
    // The program name is put first because QCommandLineParser::parse takes the first element as
    // the executable and skips it.
    if (!parser.parse(QStringList{QStringLiteral("holvar records report")} + args))
        return usage(parser, err, parser.errorText());
    // Help is looked at only after a successful parse, so an unknown option given with --help
    // still ends in a usage error.
    if (parser.isSet(QStringLiteral("help"))) {
        out << HelpText::forCommand(parser, QStringLiteral("records report"));
        return ExitStatus::Success;
    }
    // A repeated option is refused rather than letting one of its values win silently.
    if (const QString repeated = HelpText::repeatedOption(parser); !repeated.isEmpty())
        return usage(parser, err, repeated);
    if (!parser.positionalArguments().isEmpty())
        return usage(parser, err, QStringLiteral("records report takes no further arguments"));
    Records::YieldBy by;
    const QString byText = parser.value(QStringLiteral("by"));
    // --by falls back to "sku" through the option's default value; yieldByFromText decides which
    // texts are accepted, and anything else is named back in quotes.
    if (!Records::yieldByFromText(byText, &by))
        return usage(parser, err,
                     QStringLiteral("--by must be sku, station or day, not \"%1\"").arg(byText));
    Records::Scope scope;
    QString why;
    // Either day may be empty; the defaults are worked out against the current UTC time. A reason
    // such as "until must be a day ..." gets "--" put in front, so that it reads as the option was
    // typed.
    if (!Records::periodFromDays(parser.value(QStringLiteral("since")),
                                 parser.value(QStringLiteral("until")),
                                 QDateTime::currentDateTimeUtc(), &scope.period, &why))
        // "until must be a day ..." names the option; "the period is empty" does not.
        return usage(parser, err,
                     why.startsWith(QLatin1String("since ")) ||
                             why.startsWith(QLatin1String("until "))
                         ? QStringLiteral("--") + why
                         : why);
    // Both filters share one check. A value that is set but empty, or that holds a control
    // character, is refused. A valid value fills the matching optional in scope, which otherwise
    // stays unset and comes out as null in the JSON.
    for (const char *name : {"sku", "station"}) {
        const QString value = parser.value(QLatin1String(name));
        // What counts is whether the option was given, so --sku with an empty value is refused
        // instead of being taken as absent.
        if (!parser.isSet(QLatin1String(name)))
            continue;
        if (value.isEmpty() || hasControlCharacters(value))
            return usage(parser, err,
                         QStringLiteral("--%1 must name one, without control characters")
                             .arg(QLatin1String(name)));
        (name == QByteArrayView("sku") ? scope.sku : scope.station) = value;
    }

    // Settings are loaded only once every option is valid, so a usage error never depends on the
    // settings.
    const Records::RecordSettings settings = Records::RecordSettings::load();
    // This comes before the source is chosen, so a settings-file problem stops the report even
    // when --records names another file.
    if (!settings.fileProblem.isEmpty()) { // refused whatever is read
        TextOutput::problemTo(err, settings.fileProblem);
        return ExitStatus::BadInput;
    }
    Records::RecordSource source;
    const QString file = parser.value(QStringLiteral("records"));
    bool opened = false;
    // --records wins over the server. The server's own settings problem is checked only when the
    // server would be opened, so a report from a file is not stopped by it.
    if (!file.isEmpty()) {
        opened = source.openFile(file);
    } else if (settings.server.isConfigured()) {
        if (!settings.problem.isEmpty()) {
            TextOutput::problemTo(err, settings.problem);
            return ExitStatus::BadInput;
        }
        opened = source.openServer(settings.server);
    } else {
        opened = source.openFile(settings.path);
    }
    // A source that does not open is reported with its own error text and the same status as a
    // failing query.
    if (!opened) {
        TextOutput::problemTo(err, source.error());
        return ExitStatus::RecordNotStored;
    }

    Records::RecordQueries queries(source.database());
    Records::YieldOverview overview;
    QList<Records::ParetoRow> pareto;
    // Both queries share one scope, so the yield table and the failures cover the same period and
    // filters. The Pareto query runs only if the overview succeeds, and either failure prints
    // queries.error().
    if (!queries.yieldOverview(scope, &overview) || !queries.pareto(scope, &pareto)) {
        TextOutput::problemTo(err, queries.error());
        return ExitStatus::RecordNotStored;
    }
    // The overview holds all three groupings, but only the chosen one is printed; any value other
    // than Sku or Station falls to byDay.
    const QList<Records::YieldRow> rows = by == Records::YieldBy::Sku       ? overview.bySku
                                          : by == Records::YieldBy::Station ? overview.byStation
                                                                            : overview.byDay;
    const Records::YieldRow total = overview.whole;
    // Only the dates of the period's bounds are shown, with the time of day dropped, to match the
    // day-based options.
    const QString since = scope.period.since.date().toString(Qt::ISODate);
    const QString until = scope.period.until.date().toString(Qt::ISODate);

    // The JSON goes out as one object and returns before any text. "by" echoes the option text as
    // given, and "sku" and "station" are null when unset.
    if (parser.isSet(QStringLiteral("json"))) {
        QJsonArray yieldArray, paretoArray;
        for (const Records::YieldRow &row : rows)
            yieldArray.append(Records::toJson(row));
        for (const Records::ParetoRow &row : pareto)
            paretoArray.append(Records::toJson(row));
        QJsonObject wholeJson = Records::toJson(total);
        // The total's key field is removed, so "total" holds only its figures.
        wholeJson.remove(QStringLiteral("key"));
        out << QJsonDocument(
                   QJsonObject{
                       {QStringLiteral("since"), since},
                       {QStringLiteral("until"), until},
                       {QStringLiteral("by"), byText},
                       {QStringLiteral("sku"), scope.sku ? QJsonValue(*scope.sku) : QJsonValue()},
                       {QStringLiteral("station"),
                        scope.station ? QJsonValue(*scope.station) : QJsonValue()},
                       {QStringLiteral("yield"), yieldArray},
                       {QStringLiteral("total"), wholeJson},
                       {QStringLiteral("pareto"), paretoArray}})
                   .toJson(QJsonDocument::Indented);
        return ExitStatus::Success;
    }

    // Each set filter appends ", SKU X" or ", station Y" ahead of ", by ..." in the heading; with
    // neither set, nothing is added.
    QString filters;
    if (scope.sku)
        filters += QStringLiteral(", SKU ") + *scope.sku;
    if (scope.station)
        filters += QStringLiteral(", station ") + *scope.station;
    out << QStringLiteral("Tests started from %1 until %2 (UTC, until exclusive)%3, by %4")
               .arg(since, until, filters, byText)
        << '\n'
        << DashboardTexts::ReportCounting << '\n';
    // The header goes in as the first row so that the column widths take it into account; the
    // total row comes after every group.
    QList<QStringList> table{Columns};
    for (const Records::YieldRow &row : rows)
        table.append(yieldLine(row.key, row));
    table.append(yieldLine(QStringLiteral("total"), total));
    printTable(table, out);
    out << '\n';
    // With no failures, the second table is replaced by one sentence and the report still
    // succeeds.
    if (pareto.isEmpty()) {
        out << "No failed checks or phases.\n";
        return ExitStatus::Success;
    }
    QList<QStringList> failures{ParetoColumns};
    for (const Records::ParetoRow &row : pareto)
        failures.append({QString::number(row.failures), Records::paretoKindText(row.kind),
                         row.context, row.address, row.phase});
    printTable(failures, out);
    return ExitStatus::Success;
}

} // namespace RecordsCommand

} // namespace Holvar
