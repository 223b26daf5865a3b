// "holvar serve": the line's yield and traceability dashboard, read-only, until SIGINT or
// SIGTERM.

#include "holvar/commandoptions.h"
#include "holvar/commands.h"
#include "holvar/dashboardserver.h"
#include "holvar/dashboardsite.h"
#include "holvar/dashboardtexts.h"
#include "holvar/interruption.h"
#include "holvar/textoutput.h"
#include "records/conffile.h"
#include "records/recordsettings.h"
#include "records/recordsource.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

namespace Holvar {

namespace {
const QString DefaultListen = QStringLiteral("127.0.0.1:8470");

// "HOST:PORT" or "[IPv6]:PORT"; false for anything else.
bool parseListen(const QString &text, QHostAddress *address, quint16 *port, QString *host)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    *host = text.left(colon);
    bool ok = false;
    const uint number = text.mid(colon + 1).toUInt(&ok);
    if (!ok || number > 65535)
        return false;
    *port = quint16(number);
    QString literal = *host;
    if (literal.startsWith(u'[') && literal.endsWith(u']'))
        literal = literal.mid(1, literal.size() - 2);
    if (literal == QLatin1String("localhost"))
        literal = QStringLiteral("127.0.0.1");
    return address->setAddress(literal);
}

// The optional access token: Token in the [Dashboard] section of records.conf, taken
// verbatim as the records' own settings are (a comma or ";" is part of a token).
bool accessToken(QByteArray *token, QString *why)
{
    const Records::ConfSection section =
        Records::readConfSection(Records::RecordSettings::filePath(), QStringLiteral("Dashboard"));
    *why = section.problem;
    for (const Records::ConfEntry &entry : section.entries) {
        if (entry.key == QLatin1String("Token"))
            *token = entry.value.trimmed().toUtf8();
        else if (why->isEmpty())
            *why = QStringLiteral("records.conf line %1: %2 is not a setting of the dashboard "
                                  "(Token)")
                       .arg(entry.line)
                       .arg(entry.key);
    }
    return why->isEmpty();
}
} // namespace

ExitStatus serveCommand(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("serve"),
                     QStringLiteral("A read-only dashboard of the records in the browser: yield "
                                    "per SKU, station and day, the most frequent failures, each "
                                    "unit's history. It reads the line's server when records.conf "
                                    "names one, else the station's records file."));
    line.parser().addOptions({
        {QStringLiteral("listen"),
         QStringLiteral("Listen on HOST:PORT (default %1, this computer only).").arg(DefaultListen),
         QStringLiteral("HOST:PORT"), DefaultListen},
        {QStringLiteral("records"),
         QStringLiteral("Read this records file instead of the settings' server or file."),
         QStringLiteral("file")},
    });
    if (const auto status = line.parse(arguments, 0, 0, QString()))
        return *status;

    QHostAddress address;
    quint16 port = 0;
    QString host;
    const QString listen = line.parser().value(QStringLiteral("listen"));
    if (!parseListen(listen, &address, &port, &host))
        return line.usageError(
            QStringLiteral("--listen must be HOST:PORT with an IP address, not \"%1\"")
                .arg(listen));

    const Records::RecordSettings settings = Records::RecordSettings::load();
    if (!settings.fileProblem.isEmpty()) { // refused whatever is read
        TextOutput::errLine(settings.fileProblem);
        return ExitStatus::BadInput;
    }
    Records::RecordSource source;
    const QString file = line.parser().value(QStringLiteral("records"));
    bool opened = false;
    if (!file.isEmpty()) {
        opened = source.openFile(file);
    } else if (settings.server.isConfigured()) {
        if (!settings.problem.isEmpty()) {
            TextOutput::errLine(settings.problem);
            return ExitStatus::BadInput;
        }
        opened = source.openServer(settings.server);
    } else {
        opened = source.openFile(settings.path);
    }
    if (!opened) {
        TextOutput::errLine(source.error());
        return ExitStatus::RecordNotStored; // 5: the records could not be read
    }

    QByteArray token;
    QString why;
    if (!accessToken(&token, &why)) {
        TextOutput::problem(why);
        return ExitStatus::BadInput;
    }
    DashboardSite site(source);
    DashboardServer server(site, token);
    auto *tcp = new QTcpServer(&server);
    if (!tcp->listen(address, port)) {
        TextOutput::errLine(
            QStringLiteral("cannot listen on %1: %2").arg(listen, tcp->errorString()));
        return ExitStatus::BadInput;
    }
    server.bind(tcp);
    if (!address.isLoopback())
        TextOutput::errLine((token.isEmpty() ? DashboardTexts::ReachableWarning
                                             : DashboardTexts::ReachableWithToken)
                                .arg(listen));

    // SIGINT and SIGTERM (and SIGHUP) end it through the handlers every command has; a look
    // a few times a second is prompt enough for a server that only reads.
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, qApp, [] {
        if (Interruption::requested())
            QCoreApplication::quit();
    });
    stop.start(100);
    TextOutput::outLine(DashboardTexts::Serving.arg(host).arg(tcp->serverPort()));
    QCoreApplication::exec();
    return ExitStatus::Success;
}

} // namespace Holvar
