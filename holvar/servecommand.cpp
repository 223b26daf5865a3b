// "holvar serve": the line's yield and traceability dashboard, read-only, until SIGINT or
// SIGTERM.

#include "holvar/commandoptions.h"
#include "holvar/commands.h"
#include "holvar/dashboardserver.h"
#include "holvar/dashboardsettings.h"
#include "holvar/dashboardsite.h"
#include "holvar/dashboardtexts.h"
#include "holvar/dashboardworkers.h"
#include "holvar/interruption.h"
#include "holvar/textoutput.h"
#include "records/recordsettings.h"
#include "records/recordsource.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTimer>
#include <memory>

namespace Holvar {

namespace {
// Loopback only, so by default nothing beyond this computer can reach the dashboard. It is also
// the option's default value, so parseListen always gets some text when --listen is not given.
const QString DefaultListen = QStringLiteral("127.0.0.1:8470");
// The number of workers handed to DashboardWorkers. The factory below opens one RecordSource for
// each worker it builds.
constexpr int WorkerCount = 4;

// "HOST:PORT" or "[IPv6]:PORT"; false for anything else.
bool parseListen(const QString &text, QHostAddress *address, quint16 *port, QString *host)
{
    // The last colon is taken so that the colons inside a bracketed IPv6 host stay in the host.
    // For example, "[::1]:8470" splits at index 5 into host "[::1]" and port 8470. A colon at
    // index 0 (":8470") or no colon at all is refused, because the host would be empty.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    *host = text.left(colon);
    bool ok = false;
    // toUInt fails on an empty or non-numeric port. Port 0 passes this check, and listen then
    // picks a free port, which the serving line later reports through serverPort().
    const uint number = text.mid(colon + 1).toUInt(&ok);
    if (!ok || number > 65535)
        return false;
    *port = quint16(number);
    // The brackets are stripped only for setAddress; *host keeps them for answeredHosts and the
    // printed line. Only the exact lowercase "localhost" is mapped. Any other name fails
    // setAddress, so only IP literals and that one name are accepted.
    QString literal = *host;
    if (literal.startsWith(u'[') && literal.endsWith(u']'))
        literal = literal.mid(1, literal.size() - 2);
    if (literal == QLatin1String("localhost"))
        literal = QStringLiteral("127.0.0.1");
    return address->setAddress(literal);
}

// The names a request's Host may give: the listen address, localhost, the computer's
// own addresses when it listens on all of them, and the names the settings add.
QStringList answeredHosts(const QString &listenHost, const QHostAddress &address,
                          const QStringList &configured)
{
    // IPv6 addresses are written in brackets, the form a Host header carries them in, so the
    // entries compare with what a browser sends.
    auto shown = [](const QHostAddress &a) {
        return a.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + a.toString() + u']'
                                                             : a.toString();
    };
    // shown(address) adds the canonical spelling of the parsed address, which may differ from the
    // text typed after --listen.
    QStringList hosts{listenHost.toLower(), QStringLiteral("localhost"), shown(address)};
    if (address.isLoopback())
        hosts << QStringLiteral("127.0.0.1") << QStringLiteral("[::1]");
    if (address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6 ||
        address == QHostAddress::Any) {
        // On a wildcard address, every interface address is answered. The scope suffix is cut at
        // '%', so "fe80::1%eth0" becomes "fe80::1" before it is bracketed.
        for (const QHostAddress &own : QNetworkInterface::allAddresses())
            hosts.append(shown(QHostAddress(own.toString().section(u'%', 0, 0))));
    }
    // The configured names come after the built-in ones. removeDuplicates keeps the first
    // occurrence, so the order of the built-in names stays as it is.
    hosts += configured;
    hosts.removeDuplicates();
    return hosts;
}

// The TLS side's certificate chain and key, from PEM files; false with why.
bool tlsConfiguration(const DashboardSettings &settings, QSslConfiguration *configuration,
                      QString *why)
{
    // FixedString makes the path a literal file name rather than a wildcard pattern. Every PEM
    // certificate in that file becomes the chain, in file order.
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(
        settings.certificate, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (chain.isEmpty()) {
        *why = QStringLiteral("the dashboard's Certificate %1 holds no PEM certificate")
                   .arg(QDir::toNativeSeparators(settings.certificate));
        return false;
    }
    QFile keyFile(settings.key);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot read the dashboard's Key %1: %2")
                   .arg(QDir::toNativeSeparators(settings.key), keyFile.errorString());
        return false;
    }
    // At most 1 MiB of the key file is read.
    const QByteArray pem = keyFile.read(1024 * 1024);
    QSslKey key;
    // Each algorithm is tried in turn, and the first one that gives a non-null key wins. No pass
    // phrase is passed, so an encrypted key leaves key null for all three.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        key = QSslKey(pem, algorithm, QSsl::Pem);
        if (!key.isNull())
            break;
    }
    if (key.isNull()) {
        *why = QStringLiteral("the dashboard's Key %1 holds no PEM private key without a pass "
                              "phrase")
                   .arg(QDir::toNativeSeparators(settings.key));
        return false;
    }
    *configuration = QSslConfiguration::defaultConfiguration();
    configuration->setLocalCertificateChain(chain);
    configuration->setPrivateKey(key);
    configuration->setPeerVerifyMode(QSslSocket::VerifyNone); // browsers bring no certificate
    configuration->setProtocol(QSsl::TlsV1_2OrLater);
    return true;
}
} // namespace

// The steps run in order, and each one can end the command with a status: parse the options and
// the listen address, load the record settings and probe the source once, load the dashboard
// settings and apply the clear-token rule, build and bind the TCP or TLS server, then start the
// workers and the DashboardServer and run the event loop until an interruption.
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
    // Zero to zero positional arguments are allowed. A non-empty status means parsing already
    // ended the command, for example with help text or a usage error.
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

    // fileProblem is checked before --records is looked at, so a bad settings file stops the
    // command even when a records file is given.
    const Records::RecordSettings settings = Records::RecordSettings::load();
    if (!settings.fileProblem.isEmpty()) { // refused whatever is read
        TextOutput::errLine(settings.fileProblem);
        return ExitStatus::BadInput;
    }
    const QString file = line.parser().value(QStringLiteral("records"));
    // --records takes precedence over a configured server. The server's own problem only matters
    // when the server is the source actually used.
    const bool fromServer = file.isEmpty() && settings.server.isConfigured();
    if (fromServer && !settings.problem.isEmpty()) {
        TextOutput::errLine(settings.problem);
        return ExitStatus::BadInput;
    }
    const QString path = file.isEmpty() ? settings.path : file;
    const Records::ServerSettings lineServer = settings.server;
    // The lambda captures fromServer, path and lineServer by value, so the probe below and every
    // worker open the same source the same way without referring back to this function's locals.
    auto open = [fromServer, path, lineServer](Records::RecordSource &source) {
        return fromServer ? source.openServer(lineServer) : source.openFile(path);
    };
    {
        // Checked once before listening: a file that is not there, or no records file, or
        // a server out of reach ends the command here.
        Records::RecordSource source;
        // The probe source lives only inside this block and is destroyed before the server
        // listens.
        if (!open(source)) {
            TextOutput::errLine(source.error());
            return ExitStatus::RecordNotStored; // 5: the records could not be read
        }
    }

    // The dashboard settings are read from the same file that holds the record settings.
    const DashboardSettings dashboard =
        DashboardSettings::load(Records::RecordSettings::filePath());
    if (!dashboard.problem.isEmpty()) {
        TextOutput::problem(dashboard.problem);
        return ExitStatus::BadInput;
    }
    // A non-empty Certificate setting turns TLS on; the Key is only read when it is.
    const bool tls = !dashboard.certificate.isEmpty();
    // A token sent over plain HTTP to a non-loopback address is refused unless plaintext is
    // allowed in the settings, in which case a warning is printed and serving goes on.
    if (!address.isLoopback() && !dashboard.token.isEmpty() && !tls) {
        if (!dashboard.plaintext) {
            TextOutput::problem(DashboardTexts::TokenInClear.arg(listen));
            return ExitStatus::BadInput;
        }
        TextOutput::errLine(DashboardTexts::PlaintextWarning.arg(listen));
    }
    QTcpServer *tcp = nullptr;
    std::unique_ptr<QTcpServer> listening;
    if (tls) {
        QSslConfiguration configuration;
        QString why;
        if (!tlsConfiguration(dashboard, &configuration, &why)) {
            TextOutput::problem(why);
            return ExitStatus::BadInput;
        }
        auto *ssl = new QSslServer;
        ssl->setSslConfiguration(configuration);
        // The setting is in seconds, while the handshake timeout is in milliseconds; for example,
        // 30 becomes 30000.
        ssl->setHandshakeTimeout(dashboard.timeoutSeconds * 1000);
        tcp = ssl;
    } else {
        tcp = new QTcpServer;
    }
    // Ownership passes to listening before listen, so every early return below still deletes the
    // server. tcp stays a borrowed pointer.
    listening.reset(tcp);
    if (!tcp->listen(address, port)) {
        TextOutput::errLine(
            QStringLiteral("cannot listen on %1: %2").arg(listen, tcp->errorString()));
        return ExitStatus::BadInput;
    }
    // This notice is printed only after a successful bind to a non-loopback address, and its
    // wording depends on whether a token guards the pages.
    if (!address.isLoopback())
        TextOutput::errLine((dashboard.token.isEmpty() ? DashboardTexts::ReachableWarning
                                                       : DashboardTexts::ReachableWithToken)
                                .arg(listen));

    // A few workers, each with its own connection: a quick page while a long one is made.
    auto workers = std::make_unique<DashboardWorkers>(WorkerCount, [open] {
        // A source that does not open answers 503 through the site.
        auto source = std::make_shared<Records::RecordSource>();
        // The result of open is not checked here.
        open(*source);
        auto site = std::make_shared<DashboardSite>(*source);
        // The handler captures source as well as site, so the RecordSource that the site was built
        // from stays alive as long as the handler does.
        return [source, site](const QString &path, const QUrlQuery &query) {
            return site->respond(path, query, QDateTime::currentDateTimeUtc());
        };
    });
    DashboardServerOptions options;
    options.token = dashboard.token;
    // Requests whose Host is not in this list are matched against these names by the server.
    options.hosts = answeredHosts(host, address, dashboard.hosts);
    options.tls = tls;
    options.timeoutMs = dashboard.timeoutSeconds * 1000;
    // server holds a reference to *workers, which must outlive its use.
    DashboardServer server(*workers, options);
    server.serve(tcp);

    // SIGINT and SIGTERM (and SIGHUP) end it through the handlers every command has; a look
    // a few times a second is prompt enough for a server that only reads.
    QTimer stop;
    // The timer fires every 100 ms on the main thread and quits the event loop once Interruption
    // reports a request.
    QObject::connect(&stop, &QTimer::timeout, qApp, [] {
        if (Interruption::requested())
            QCoreApplication::quit();
    });
    stop.start(100);
    // serverPort() gives the port actually bound, which matters when --listen asked for port 0.
    TextOutput::outLine((tls ? DashboardTexts::ServingTls : DashboardTexts::Serving)
                            .arg(host)
                            .arg(tcp->serverPort()));
    QCoreApplication::exec();
    // The pages being made are finished before the server that would send them goes.
    workers.reset();
    return ExitStatus::Success;
}

} // namespace Holvar
