#pragma once

#include "records/recordqueries.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <QUrlQuery>
#include <utility>

namespace Holvar {

// What a page or an API call was asked to show, read from its URL: the period in a zone,
// the SKU and station filters, and a drill-down's choice. Every link a page makes is
// written from it, so a filter or a zone stays on as one follows the links.
struct DashboardView
{
    Records::Scope scope;
    // The URL's own values, carried as they came (an absent since or until keeps the
    // moving default period of a wall screen).
    QString since, until, tz;
    QString result;                  // of /units: first-fail, final-fail, incomplete, all
    QString context, address, phase; // of /units: a Pareto row's failure
    QString format;                  // csv, or empty for the page
    QString table;                   // which table as CSV

    bool failureAsked() const
    {
        return !phase.isEmpty() || !context.isEmpty() || !address.isEmpty();
    }
    // The URL of path with the view's period, filters and zone, changed by changes (an empty
    // value drops the name) and followed by extra.
    QString link(const QString &path, const QList<std::pair<QString, QString>> &changes = {}) const;
};

// A query value as the browser sent it; a form sends a blank as "+".
QString queryValue(const QUrlQuery &query, const QString &name);

// Reads the view; false with the reason for a value that names nothing (a day, a zone, a
// result or a format). defaultZone: the server's for pages, UTC for the API.
bool viewFromQuery(const QUrlQuery &query, const QDateTime &now, const QTimeZone &defaultZone,
                   DashboardView *view, QString *why);

} // namespace Holvar
