#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Holvar {

// The [Dashboard] section of records.conf, read by "holvar serve":
//   Token           the access token every request must carry (the file must then be its
//                   owner's alone: chmod 600)
//   Hosts           further names the dashboard answers for, beside its listen address and
//                   localhost, separated by commas or blanks (a name in a wall screen's
//                   address, or the station's name on the line's network)
//   Certificate, Key
//                   the dashboard's TLS certificate (PEM, the chain after it) and its key
//                   (PEM, without a pass phrase): it then answers HTTPS alone
//   Plaintext       "yes" allows a dashboard with a token off this computer without TLS
//                   (the token and the records then cross the network in clear; it warns)
//   TimeoutSeconds  how long a connection may take to send a request, or stay idle (10)
struct DashboardSettings
{
    QByteArray token;
    QStringList hosts; // lower case
    QString certificate;
    QString key;
    bool plaintext = false;
    int timeoutSeconds = 10;
    // Why the section cannot be used, with its line; empty when it can.
    QString problem;

    static DashboardSettings load(const QString &confPath);
};

} // namespace Holvar
