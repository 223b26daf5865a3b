/*
 * Converts a URL query into a DashboardView and back again. queryValue decodes one item the way a
 * browser form sends it. viewFromQuery checks each value and fills the view, including the period
 * of its Records::Scope. link writes new URLs that keep the period, the filters and the zone, so
 * each following page receives them again.
 */
#include "holvar/dashboardview.h"

#include <QUrl>

namespace Holvar {

QString queryValue(const QUrlQuery &query, const QString &name)
{
    // Reading the fully encoded value and turning "+" into %20 before decoding makes "a+b" read as
    // "a b", while a plus sent as %2B still reads as "+".
    QString value = query.queryItemValue(name, QUrl::FullyEncoded);
    value.replace(u'+', QStringLiteral("%20"));
    return QUrl::fromPercentEncoding(value.toLatin1());
}

bool viewFromQuery(const QUrlQuery &query, const QDateTime &now, const QTimeZone &defaultZone,
                   DashboardView *view, QString *why)
{
    *view = DashboardView();
    auto value = [&](const char *name) { return queryValue(query, QLatin1String(name)); };
    view->since = value("since");
    view->until = value("until");
    view->tz = value("tz");
    QTimeZone zone = defaultZone;
    if (!view->tz.isEmpty()) {
        // Only the zones this machine knows by name: "Area/City", or "UTC".
        const QByteArray id = view->tz.toLatin1();
        // Zone names longer than 64 characters, or unknown to this machine's time zone database,
        // are refused. "UTC" is accepted.
        if (view->tz.size() > 64 || !QTimeZone::isTimeZoneIdAvailable(id)) {
            *why = QStringLiteral("tz must be a time zone as Area/City, not \"%1\"")
                       .arg(view->tz.left(64));
            return false;
        }
        zone = QTimeZone(id);
    }
    if (!Records::periodFromDays(view->since, view->until, now, &view->scope.period, why, zone))
        return false;
    // "sku=" with an empty value leaves the filter unset, so it means all SKUs, not the SKUs that
    // are empty.
    if (query.hasQueryItem(QStringLiteral("sku")) && !value("sku").isEmpty())
        view->scope.sku = value("sku");
    if (query.hasQueryItem(QStringLiteral("station")) && !value("station").isEmpty())
        view->scope.station = value("station");
    view->result = value("result");
    // An empty result is allowed; each handler treats it as all.
    if (!view->result.isEmpty() &&
        !QStringList{"first-fail", "final-fail", "incomplete", "all"}.contains(view->result)) {
        *why = QStringLiteral("result must be first-fail, final-fail, incomplete or all, not "
                              "\"%1\"")
                   .arg(view->result.left(64));
        return false;
    }
    view->context = value("context");
    view->address = value("address");
    view->phase = value("phase");
    view->format = value("format");
    if (!view->format.isEmpty() && view->format != QLatin1String("csv")) {
        *why = QStringLiteral("format must be csv, not \"%1\"").arg(view->format.left(64));
        return false;
    }
    // table is not checked here; overview and drillDown each check it against their own tables.
    view->table = value("table");
    return true;
}

QString DashboardView::link(const QString &path,
                            const QList<std::pair<QString, QString>> &changes) const
{
    // Items are written in a fixed order: since, until, sku, station, tz. A change replaces a name
    // already present in place or is added at the end. Empty values are dropped, so changing a
    // name to "" removes it. With sku "A B", link("/units", {{"result","first-fail"}}) gives
    // "/units?sku=A%20B&result=first-fail".
    QList<std::pair<QString, QString>> items{
        {QStringLiteral("since"), since},
        {QStringLiteral("until"), until},
        {QStringLiteral("sku"), scope.sku.value_or(QString())},
        {QStringLiteral("station"), scope.station.value_or(QString())},
        {QStringLiteral("tz"), tz}};
    for (const auto &[name, value] : changes) {
        auto it = std::find_if(items.begin(), items.end(),
                               [&name](const auto &item) { return item.first == name; });
        if (it != items.end())
            it->second = value;
        else
            items.append({name, value});
    }
    QStringList parts;
    for (const auto &[name, value] : items)
        if (!value.isEmpty())
            parts << name + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
    return parts.isEmpty() ? path : path + u'?' + parts.join(u'&');
}

} // namespace Holvar
