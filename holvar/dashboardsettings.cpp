/*
 * Reads the [Dashboard] section of the conf file at confPath into a DashboardSettings. A bad entry
 * does not stop the read with an error; the first problem found is stored in problem, with its
 * line, and later entries are skipped. After the entries, two checks run on the whole section:
 * Certificate and Key must be set together, and a Token is refused when the file can be read by
 * others. Callers check problem before they trust any other field.
 */
#include "holvar/dashboardsettings.h"

#include "records/conffile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace Holvar {

DashboardSettings DashboardSettings::load(const QString &confPath)
{
    DashboardSettings settings;
    const Records::ConfSection section =
        Records::readConfSection(confPath, QStringLiteral("Dashboard"));
    // A problem from reading the section itself is copied first, so the loop below then reads no
    // entry at all.
    settings.problem = section.problem;
    for (const Records::ConfEntry &entry : section.entries) {
        // Only the first problem is kept, so the message names the first bad line rather than the
        // last one.
        if (!settings.problem.isEmpty())
            break;
        const QString value = entry.value.trimmed();
        auto wrong = [&](const QString &what) {
            settings.problem =
                QStringLiteral("records.conf line %1: %2 %3").arg(entry.line).arg(entry.key, what);
        };
        if (entry.key == QLatin1String("Token")) {
            settings.token = value.toUtf8();
        } else if (entry.key == QLatin1String("Hosts")) {
            // Lower-cased and split on any run of commas and blanks, with empty pieces skipped:
            // "Wall-1, station2 " gives wall-1 and station2. Repeated Hosts lines add to the list.
            for (const QString &host : value.toLower().split(
                     QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts))
                settings.hosts.append(host);
        } else if (entry.key == QLatin1String("Certificate")) {
            settings.certificate = value;
        } else if (entry.key == QLatin1String("Key")) {
            settings.key = value;
        } else if (entry.key == QLatin1String("Plaintext")) {
            // The match is case-sensitive, so "Yes" is refused.
            if (value != QLatin1String("yes") && value != QLatin1String("no"))
                wrong(QStringLiteral("must be yes or no, not \"%1\"").arg(value));
            settings.plaintext = value == QLatin1String("yes");
        } else if (entry.key == QLatin1String("TimeoutSeconds")) {
            bool ok = false;
            // The parsed number is stored even when it is out of range; the problem set below
            // makes the settings unusable anyway. Text that is not a number gives ok false.
            settings.timeoutSeconds = value.toInt(&ok);
            if (!ok || settings.timeoutSeconds < 1 || settings.timeoutSeconds > 300)
                wrong(QStringLiteral("must be a number of seconds from 1 to 300, not \"%1\"")
                          .arg(value));
        } else {
            wrong(QStringLiteral("is not a setting of the dashboard (Token, Hosts, Certificate, "
                                 "Key, Plaintext, TimeoutSeconds)"));
        }
    }
    // The two isEmpty() results differ only when exactly one of Certificate and Key is set.
    if (settings.problem.isEmpty() && (settings.certificate.isEmpty() != settings.key.isEmpty()))
        settings.problem = QStringLiteral("records.conf: the dashboard's TLS needs both "
                                          "Certificate and Key in [Dashboard]");
    // A token that other accounts can read is no secret: the file must be its owner's.
    const QFileInfo file(confPath);
    // Any group-read or other-read bit fails this check: mode 644 fails, 600 passes. The check
    // runs only when a Token was given and no earlier problem was found.
    if (settings.problem.isEmpty() && !settings.token.isEmpty() &&
        (file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)))
        settings.problem = QStringLiteral("records.conf holds the dashboard's Token and other "
                                          "users can read it; make it yours alone: chmod 600 %1")
                               .arg(QDir::toNativeSeparators(confPath));
    return settings;
}

} // namespace Holvar
