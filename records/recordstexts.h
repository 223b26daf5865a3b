#pragma once

#include <QString>
#include <QStringList>

// The texts the station records show the operator, in one place.
namespace Records::RecordsTexts {

// After a run whose record could not be written; %1 says why. The run's result stands.
inline const QString NotStored = QStringLiteral("The record of this run could not be stored: %1");

// The columns of "records list".
inline const QStringList ListColumns{
    QStringLiteral("STARTED (UTC)"), QStringLiteral("STATION"), QStringLiteral("SEQ"),
    QStringLiteral("KIND"),          QStringLiteral("OUTCOME"), QStringLiteral("VERDICT"),
    QStringLiteral("SERIAL"),        QStringLiteral("SKU"),     QStringLiteral("ID")};
inline const QString NoRecords = QStringLiteral("No records.");
inline const QString SyncSummary =
    QStringLiteral("Sent %1, already on the server %2, still waiting %3.");
inline const QString SyncConflict =
    QStringLiteral("The server holds a different record under the id %1; it stays waiting.");
// A record the server refused: %1 its id, %2 the server's reason.
inline const QString SyncSetAside = QStringLiteral(
    "The server refused the record %1; it is set aside and later records went on: %2. Once "
    "the cause is mended, \"holvar records sync --retry\" sends it again.");
inline const QString SyncSetAsideEarlier = QStringLiteral(
    "%1 record(s) the server refused before are set aside; \"holvar records sync --retry\" "
    "sends them again.");
inline const QString SyncNoServer =
    QStringLiteral("No records server is set: ServerHost in records.conf names it.");

} // namespace Records::RecordsTexts
