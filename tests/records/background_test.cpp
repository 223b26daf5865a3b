#include "records/backgrounduploader.h"
#include "records/recordstore.h"
#include "tessel/core/registerutility.h"
#include "tessel/gui/mainwindow.h"
#include "tests/records/recordsfixture.h"
#include "tests/support/modsimprocess.h"
#include "tests/support/portmapfixture.h"
#include "tests/support/scripteddialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

#include <QtEndian>

#include <atomic>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Records;
using namespace TesselWindow;

namespace {
const QDateTime Noon(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);

// A window's uploader against the test run's PostgreSQL server: a database of its own for
// each test, and a station whose settings name it.
class BackgroundUpload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile info(qEnvironmentVariable("RECORDS_POSTGRES_INFO"));
        ASSERT_TRUE(info.open(QIODevice::ReadOnly))
            << "the test run's PostgreSQL server is not running (RECORDS_POSTGRES_INFO)";
        host = QString::fromUtf8(info.readAll()).trimmed();
        database = "t" + QUuid::createUuid().toString(QUuid::Id128);
        QSqlQuery query(connect("postgres"));
        // The README's database (tests/records/postgres.sh), under this test's name.
        ASSERT_TRUE(
            query.exec("CREATE DATABASE " + database + " OWNER holvar_owner TEMPLATE holvar"))
            << query.lastError().text().toStdString();
        useServer(host);
    }

    void TearDown() override
    {
        watcher = QSqlDatabase();
        for (const QString &name : std::as_const(connections)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }

    QSqlDatabase connect(const QString &name)
    {
        connections.append(QUuid::createUuid().toString());
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connections.last());
        db.setHostName(host);
        db.setDatabaseName(name);
        db.setUserName("holvar");
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        return db;
    }

    void useServer(const QString &serverHost, const QString &port = "5432")
    {
        fixture.writeSettings({{"Station", "bench-7"},
                               {"Path", recordsPath()},
                               {"ServerHost", serverHost},
                               {"ServerPort", port},
                               {"ServerDatabase", database},
                               {"ServerUser", "holvar_admin"},
                               {"ServerRetrySeconds", "1"}});
    }

    QString recordsPath() const { return fixture.path("records.sqlite"); }

    // The records on the server; -1 while it has no records table. One connection, made
    // anew when the server dropped it.
    qint64 serverRecords()
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!watcher.isOpen())
                watcher = connect(database);
            QSqlQuery query(watcher);
            if (query.exec("SELECT count(*) FROM records") && query.next())
                return query.value(0).toLongLong();
            if (query.lastError().nativeErrorCode() == "42P01") // no such table yet
                return -1;
            watcher.close();
        }
        return -1;
    }

    // Waits, keeping the window live, until the server holds this many records.
    bool serverReaches(qint64 count)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            if (serverRecords() == count)
                return true;
            QApplication::processEvents();
            QThread::msleep(50);
        }
        return false;
    }

    void writeFinishedRecord()
    {
        RecordStore store;
        ASSERT_TRUE(store.open(recordsPath())) << store.error().toStdString();
        Record record = RecordsFixture::sampleRecord(Kind::Test, "SN1", Noon);
        Record begun = record;
        begun.outcome = Outcome::InProgress;
        ASSERT_TRUE(store.begin(&begun)) << store.error().toStdString();
        ASSERT_TRUE(store.finish(record)) << store.error().toStdString();
    }

    RecordsFixture fixture;
    QString host;
    QString database;
    QStringList connections;
    QSqlDatabase watcher;
};
} // namespace

// The manufacturing test's load in the real window: its record reaches the line's server
// with no "holvar records sync", and the window showed no message about it.
TEST_F(BackgroundUpload, AWindowsFinishedLoadReachesTheServer)
{
    PortMapFixture ports; // the port map in a settings folder of its own
    useServer(host);
    ModsimProcess modsim;
    ports.map(3, ports.devicePath("COM3"));
    ASSERT_TRUE(modsim.start(ports.devicePath("COM3")));
    const QString configuration = fixture.path("good.cfg");
    {
        QFile file(configuration);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("$HV-TQL483906-0127AE\r\n*C B4\r\nB40001FF00A5C3\r\n*V 01FF, 00A5C3\r\n");
    }

    ScriptedDialogs dialogs;
    MainWindow window(dialogs);
    window.logic().load();
    ASSERT_TRUE(window.logic().port().PortOpen());
    dialogs.fileName = configuration;
    window.logic().manufacturingTest();
    window.logic().loadModule();
    EXPECT_TRUE(serverReaches(1));
    for (const ScriptedDialogs::Asked &asked : dialogs.asked)
        EXPECT_NE(asked.kind, "message") << asked.text.toStdString();

    QSqlQuery query(connect(database));
    ASSERT_TRUE(query.exec("SELECT tool, verdict, sku FROM records") && query.next());
    EXPECT_EQ(query.value(0).toString(), "tessel");
    EXPECT_EQ(query.value(1).toString(), "pass");
    EXPECT_EQ(query.value(2).toString(), "HV-TQL483906-0127AE");
}

// A server that is down at start-up: the records wait, and go once it is up, without a run
// to wake the uploader.
TEST_F(BackgroundUpload, RetriesWhileTheServerIsDown)
{
    writeFinishedRecord();
    // The server's socket appears in this folder later.
    const QString later = fixture.path("later");
    ASSERT_TRUE(QDir().mkpath(later));
    useServer(later);
    BackgroundUploader uploader;
    ASSERT_TRUE(uploader.isActive());
    QThread::msleep(300);
    EXPECT_EQ(serverRecords(), -1);
    ASSERT_TRUE(QFile::link(host + "/.s.PGSQL.5432", later + "/.s.PGSQL.5432"));
    EXPECT_TRUE(serverReaches(1));
    // The station marks the record sent once the server's commit is in: a moment later.
    RecordStore store;
    ASSERT_TRUE(store.open(recordsPath()));
    for (int i = 0; i < 100 && store.pendingCount() != 0; ++i)
        QThread::msleep(50);
    EXPECT_EQ(store.pendingCount(), 0);
}

// A server that takes the connection and never answers does not hold up closing the
// window: the uploader stops within its connect timeout, and the records wait.
TEST_F(BackgroundUpload, StopsPromptlyWhileTheServerDoesNotAnswer)
{
    writeFinishedRecord();
    // A socket where the server's would be, listening, that nobody ever accepts from: the
    // kernel takes the connection and the startup message, and no answer comes.
    const QString silent = fixture.path("silent");
    ASSERT_TRUE(QDir().mkpath(silent));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = (silent + "/.s.PGSQL.5432").toLocal8Bit();
    ASSERT_LT(size_t(socketPath.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    useServer(silent);
    QElapsedTimer clock;
    {
        BackgroundUploader uploader;
        ASSERT_TRUE(uploader.isActive());
        QThread::msleep(300); // it is connecting by now
        clock.start();
    }
    // Well within the command line's own connect timeout of 10 s.
    EXPECT_LT(clock.elapsed(), (BackgroundUploader::ConnectTimeoutSeconds + 2) * 1000);
    RecordStore store;
    ASSERT_TRUE(store.open(recordsPath()));
    EXPECT_EQ(store.pendingCount(), 1);
    ::close(listener);
}

namespace {
// A PostgreSQL server that lets a station connect and set up its session, then never
// answers again (its process stopped in the middle of a sync): it answers the startup and
// every simple statement with an empty result, and goes silent at the first other message
// (a prepared statement), keeping the connection open.
class FrozenServer
{
public:
    explicit FrozenServer(const QString &folder)
    {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = (folder + "/.s.PGSQL.5432").toLocal8Bit();
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        listening =
            ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            ::listen(m_listener, 8) == 0;
        m_thread = std::thread([this] { serve(); });
    }
    ~FrozenServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
        for (const int client : m_clients)
            ::close(client);
    }

    bool listening = false;
    std::atomic<bool> frozen = false;

private:
    static bool readAll(int socket, char *data, size_t size)
    {
        for (size_t got = 0; got < size;) {
            const ssize_t n = ::read(socket, data + got, size - got);
            if (n <= 0)
                return false;
            got += size_t(n);
        }
        return true;
    }
    static quint32 number(const char *bytes)
    {
        return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(bytes));
    }
    static void send(int socket, char type, const QByteArray &body)
    {
        QByteArray message(1, type);
        char length[4];
        qToBigEndian<quint32>(quint32(body.size() + 4), reinterpret_cast<uchar *>(length));
        message.append(length, 4).append(body);
        [[maybe_unused]] const ssize_t written =
            ::write(socket, message.constData(), message.size());
    }
    static QByteArray text(const QByteArray &value) { return value + '\0'; }

    void serve()
    {
        for (int client; (client = ::accept(m_listener, nullptr, nullptr)) >= 0;) {
            m_clients.push_back(client);
            session(client);
        }
    }

    void session(int client)
    {
        char head[8];
        QByteArray startup;
        for (;;) { // encryption requests are declined, then the startup message comes
            if (!readAll(client, head, 8))
                return;
            startup.resize(number(head) - 8);
            if (!readAll(client, startup.data(), size_t(startup.size())))
                return;
            if (number(head + 4) != 80877103 && number(head + 4) != 80877104)
                break;
            [[maybe_unused]] const ssize_t written = ::write(client, "N", 1);
        }
        send(client, 'R', QByteArray(4, '\0'));
        for (const auto &[name, value] :
             {std::pair{"server_version", "15.3"}, std::pair{"client_encoding", "UTF8"},
              std::pair{"standard_conforming_strings", "on"}, std::pair{"integer_datetimes", "on"},
              std::pair{"DateStyle", "ISO, MDY"}})
            send(client, 'S', text(name) + text(value));
        send(client, 'K', QByteArray(8, '\1'));
        send(client, 'Z', "I");
        for (;;) {
            char type[5];
            if (!readAll(client, type, 5))
                return;
            QByteArray body(qsizetype(number(type + 1)) - 4, '\0');
            if (!readAll(client, body.data(), size_t(body.size())))
                return;
            if (type[0] == 'X')
                return; // the station ended the session
            // The session's setup (Qt's driver and the uploader's own settings) goes as
            // simple SET and SELECT statements; the first statement of the sync itself
            // finds the server gone silent.
            const QByteArray statement = body.trimmed().toUpper();
            const bool set = statement.startsWith("SET ");
            if (type[0] != 'Q' || !(set || statement.startsWith("SELECT VERSION()") ||
                                    statement.startsWith("SELECT '"))) {
                frozen = true;
                return; // silent from now on, the connection kept open
            }
            send(client, 'C', text(set ? "SET" : "SELECT 0"));
            send(client, 'Z', "I");
        }
    }

    int m_listener = -1;
    std::vector<int> m_clients;
    std::thread m_thread;
};
} // namespace

// A server that goes silent in the middle of a sync (its process stopped) holds the
// uploader's statement for ever: closing the window ends it by cutting the connection, and
// the worker is joined, not left to outlive the program. The records wait.
TEST_F(BackgroundUpload, StopsPromptlyWhenTheServerFreezesMidSync)
{
    writeFinishedRecord();
    const QString folder = fixture.path("frozen");
    ASSERT_TRUE(QDir().mkpath(folder));
    FrozenServer server(folder);
    ASSERT_TRUE(server.listening);
    useServer(folder);
    QElapsedTimer clock;
    {
        BackgroundUploader uploader;
        ASSERT_TRUE(uploader.isActive());
        for (clock.start(); !server.frozen && clock.elapsed() < 10000;)
            QThread::msleep(20);
        ASSERT_TRUE(server.frozen) << "the uploader never got past its session's setup";
        clock.start();
    }
    // It waited for the worker as long as for a connection attempt, then cut it off.
    EXPECT_GE(clock.elapsed(), BackgroundUploader::ConnectTimeoutSeconds * 1000);
    EXPECT_LT(clock.elapsed(), (BackgroundUploader::ConnectTimeoutSeconds + 3) * 1000);
    RecordStore store;
    ASSERT_TRUE(store.open(recordsPath()));
    EXPECT_EQ(store.pendingCount(), 1);
}

// No server in the settings: no worker, nothing sent, nothing said.
TEST(BackgroundUploadOff, NothingRunsWithoutAServer)
{
    RecordsFixture fixture;
    EXPECT_FALSE(BackgroundUploader().isActive());
}

// The server drops the uploader's connection (a restart): the next round connects anew.
TEST_F(BackgroundUpload, ConnectsAnewAfterTheServerDroppedIt)
{
    writeFinishedRecord();
    BackgroundUploader uploader;
    ASSERT_TRUE(serverReaches(1));
    QSqlQuery admin(connect(database));
    ASSERT_TRUE(admin.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                           " WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    writeFinishedRecord();
    uploader.wake();
    EXPECT_TRUE(serverReaches(2));
}
