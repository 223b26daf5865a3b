#include "records/readonlyrecords.h"

#include "records/recordschema.h"
#include "records/serverconnection.h"

#include <QFileInfo>
#include <QLibrary>
#include <QMap>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace Records {

namespace {
// Each object of a file's schema ("table records", "trigger records_keep_finished_update")
// and what it is made of: a table's columns (generated and hidden ones too), the text of
// an index, view or trigger.
using Layout = QMap<QString, QString>;

QString readerSqlError(const QSqlError &error)
{
    return sqlErrorText(error);
}

bool readLayout(const QSqlDatabase &db, Layout *layout, QString *why)
{
    QSqlQuery objects(db);
    objects.setForwardOnly(true);
    // SQLite's own tables (sqlite_sequence, sqlite_stat1) and automatic indexes belong to
    // no layout; nothing else may bear their prefix.
    if (!objects.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_schema"
                                     " WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"))) {
        *why = readerSqlError(objects.lastError());
        return false;
    }
    QSqlQuery columns(db);
    columns.setForwardOnly(true);
    while (objects.next()) {
        const QString type = objects.value(0).toString();
        const QString name = objects.value(1).toString();
        QString made = objects.value(2).toString() + u':' + objects.value(3).toString();
        if (type == QLatin1String("table") &&
            !objects.value(3).toString().startsWith(QLatin1String("CREATE VIRTUAL"),
                                                    Qt::CaseInsensitive)) {
            columns.prepare(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk, hidden"
                                           " FROM pragma_table_xinfo(?)"));
            columns.addBindValue(name);
            if (!columns.exec()) {
                *why = readerSqlError(columns.lastError());
                return false;
            }
            made.clear();
            while (columns.next()) {
                for (int i = 0; i < 6; ++i)
                    made += columns.value(i).toString() + u'|';
                made += u'\n';
            }
        }
        layout->insert(type + u' ' + name, made);
    }
    if (objects.lastError().isValid()) {
        *why = readerSqlError(objects.lastError());
        return false;
    }
    return true;
}

// The layout of a file after each step of the migrations, made once in memory.
struct KnownLayouts
{
    QMap<int, Layout> byVersion;
    QString error;
};

KnownLayouts makeKnownLayouts()
{
    KnownLayouts known;
    const QString connection =
        QStringLiteral("records-layouts-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open())
            known.error = readerSqlError(db.lastError());
        QSqlQuery query(db);
        for (const Migration &step : migrations()) {
            if (!known.error.isEmpty())
                break;
            for (const QString &statement : step.statements) {
                if (!query.exec(statement)) {
                    known.error = readerSqlError(query.lastError());
                    break;
                }
            }
            Layout layout;
            if (known.error.isEmpty() && readLayout(db, &layout, &known.error))
                known.byVersion.insert(step.version, layout);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return known;
}

const KnownLayouts &knownLayouts()
{
    static const KnownLayouts known = makeKnownLayouts();
    return known;
}

// What differs between a file's layout and the expected one, a few items.
QString differences(const Layout &found, const Layout &expected)
{
    QStringList items;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!found.contains(it.key()))
            items.append(QStringLiteral("no %1").arg(it.key()));
        else if (found.value(it.key()) != it.value())
            items.append(QStringLiteral("the %1 is not the one this program makes").arg(it.key()));
    }
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        if (!expected.contains(it.key()))
            items.append(QStringLiteral("a %1 this program does not make").arg(it.key()));
    }
    if (items.size() > 5)
        items = items.mid(0, 5) << QStringLiteral("...");
    return items.join(QStringLiteral("; "));
}

// SQLite's limit on the length of a value, on this connection alone. Qt's driver does not
// offer it, so it is set through the library the driver uses; where that library is
// linked into the driver (no shared library to find), values are still cut on reading.
void limitLength(const QSqlDatabase &db)
{
    using SetLimit = int (*)(void *, int, int);
    static const SetLimit setLimit = [] {
        QLibrary library(QStringLiteral("sqlite3"), 0);
        return reinterpret_cast<SetLimit>(library.resolve("sqlite3_limit"));
    }();
    const QVariant handle = db.driver()->handle();
    if (!setLimit || !handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    void *connection = *static_cast<void *const *>(handle.constData());
    constexpr int LimitLength = 0; // SQLITE_LIMIT_LENGTH
    if (connection)
        setLimit(connection, LimitLength, ReadLengthLimit);
}

// A file SQLite cannot make its shared-memory and log files beside (a read-only folder),
// or another user's, is read as it stands on the disk.
bool readAsItStands(const QFileInfo &file)
{
#ifdef Q_OS_UNIX
    const bool ours = file.ownerId() == ::geteuid();
#else
    const bool ours = true;
#endif
    if (ours && QFileInfo(file.absolutePath()).isWritable())
        return false;
    // A live file of another user: its log is read through the files its writer keeps.
    const QString base = file.absoluteFilePath();
    return !(QFileInfo::exists(base + QStringLiteral("-wal")) &&
             QFileInfo::exists(base + QStringLiteral("-shm")));
}

bool openWith(QSqlDatabase &db, const QString &path, bool immutable, QString *why)
{
    if (immutable) {
        QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        uri.setQuery(QStringLiteral("mode=ro&immutable=1"));
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    } else {
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    }
    if (!db.open()) {
        *why = readerSqlError(db.lastError());
        return false;
    }
    QSqlQuery query(db);
    // The schema's triggers, views and defaults may call only harmless functions, and
    // nothing this connection runs writes.
    for (const char *pragma : {"PRAGMA trusted_schema = OFF", "PRAGMA query_only = ON",
                               "SELECT COUNT(*) FROM sqlite_schema"}) {
        if (!query.exec(QLatin1String(pragma))) {
            *why = readerSqlError(query.lastError());
            db.close();
            return false;
        }
    }
    limitLength(db);
    return true;
}
} // namespace

QString cutText(const QString &text)
{
    if (text.size() <= ReadValueLimit)
        return text;
    return text.left(ReadValueLimit) +
           QStringLiteral("\n... [%1 more characters not shown]").arg(text.size() - ReadValueLimit);
}

void boundValues(Record *record)
{
    for (QString *text :
         {&record->station, &record->operatorName, &record->tool, &record->toolVersion,
          &record->retryOf, &record->port, &record->device, &record->identification, &record->sku,
          &record->serial, &record->error, &record->log})
        *text = cutText(*text);
    for (InputFile &input : record->inputs) {
        input.role = cutText(input.role);
        input.name = cutText(input.name);
        input.sha256 = cutText(input.sha256);
    }
    for (Check &check : record->checks) {
        for (QString *text : {&check.command, &check.context, &check.address, &check.expected,
                              &check.read, &check.outcome})
            *text = cutText(*text);
    }
    for (Phase &phase : record->phases) {
        for (QString *text : {&phase.name, &phase.outcome, &phase.firstFailingAddress})
            *text = cutText(*text);
    }
}

QString layoutDifference(const QSqlDatabase &db)
{
    const KnownLayouts &known = knownLayouts();
    if (!known.error.isEmpty())
        return QStringLiteral("this program's own layout cannot be made (%1)").arg(known.error);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return readerSqlError(query.lastError());
    const int version = query.value(0).toInt();
    Layout found;
    QString why;
    if (!readLayout(db, &found, &why))
        return why;
    const int latest = latestSchemaVersion();
    if (version > latest)
        return QStringLiteral("its layout (version %1) is newer than this program knows "
                              "(version %2); use a newer program")
            .arg(version)
            .arg(latest);
    if (!known.byVersion.contains(version))
        return found.isEmpty() ? QStringLiteral("it holds no records")
                               : QStringLiteral("it is not a records file (its layout has no "
                                                "version this program made)");
    const QString differs = differences(found, known.byVersion.value(version));
    if (!differs.isEmpty())
        return QStringLiteral("its layout differs from the one this program makes: %1")
            .arg(differs);
    // An older layout is read as it is (the queries do without what it lacks), never
    // migrated: a run on its station, or "holvar records sync" there, updates it.
    return {};
}

bool openRecordsForReading(QSqlDatabase &db, const QString &path, QString *why)
{
    // SQLite would make an empty file where none is; a reader must not.
    const QFileInfo file(path);
    if (!file.exists()) {
        *why = QStringLiteral("there is no such file");
        return false;
    }
    if (!file.isFile()) {
        *why = QStringLiteral("it is not a file");
        return false;
    }
    if (!file.isReadable()) {
        *why = QStringLiteral("it cannot be read (permission denied)");
        return false;
    }
    const bool immutable = readAsItStands(file);
    if (!openWith(db, path, immutable, why)) {
        // SQLite could not use the files it keeps beside a live one: read it as it stands.
        if (immutable || !openWith(db, path, true, why))
            return false;
    }
    *why = layoutDifference(db);
    if (!why->isEmpty()) {
        db.close();
        return false;
    }
    return true;
}

} // namespace Records
