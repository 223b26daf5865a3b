#pragma once

#include "records/record.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <ostream>

// A station of its own for each test: the settings store and the user's data folder moved
// into a temporary folder (XDG_CONFIG_HOME, XDG_DATA_HOME), so that the default records
// file lies there too, and records.conf written with the keys the test gives.
class RecordsFixture
{
public:
    RecordsFixture();
    ~RecordsFixture();

    QString root() const { return m_dir.path(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Where the settings put the records file when they name none.
    QString defaultRecordsPath() const;
    void writeSettings(const QList<std::pair<QString, QString>> &keys) const;
    // records.conf exactly as given.
    void writeSettingsText(const QString &text) const;

    struct Run
    {
        int status = -1;
        QString out;
        QString err;
    };
    // Runs records_driver with these arguments in this fixture's settings; the modifier
    // runs in the child before it starts (to drop privileges or limit its file size).
    Run runDriver(const QStringList &arguments,
                  const std::function<void()> &childModifier = {}) const;
    // "holvar records ARGUMENTS" in this process.
    static Run records(const QStringList &arguments);
    // Starts records_driver without waiting for it.
    void startDriver(QProcess &process, const QStringList &arguments) const;

    // A finished record as a run would leave it, with checks, phases and inputs.
    static Records::Record sampleRecord(Records::Kind kind, const QString &serial,
                                        const QDateTime &started);

private:
    QTemporaryDir m_dir;
    QByteArray m_previousConfig;
    QByteArray m_previousData;
};

// Readable texts in the tests' failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
