#pragma once

#include <QList>
#include <QStringList>

// The station file's layout, as ordered steps. A file carries the number of the last step
// applied in SQLite's user_version; opening it applies the steps it lacks, each in its own
// transaction, and refuses a file whose number is newer than the last step here.
namespace Records {

struct Migration
{
    int version;
    QStringList statements;
};

const QList<Migration> &migrations();
int latestSchemaVersion();

} // namespace Records
