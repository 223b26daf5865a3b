#include "records/record.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace Records {

namespace {
template <typename E, size_t N>
bool fromTable(const QString &text, const std::pair<E, const char *> (&table)[N], E *value)
{
    for (const auto &[entry, name] : table) {
        if (text == QLatin1String(name)) {
            *value = entry;
            return true;
        }
    }
    return false;
}

template <typename E, size_t N>
QString toTable(E value, const std::pair<E, const char *> (&table)[N])
{
    for (const auto &[entry, name] : table) {
        if (entry == value)
            return QString::fromLatin1(name);
    }
    return {};
}

const std::pair<Kind, const char *> kinds[] = {
    {Kind::Test, "test"}, {Kind::Update, "update"}, {Kind::Run, "run"}};
const std::pair<Outcome, const char *> outcomes[] = {{Outcome::InProgress, "in progress"},
                                                     {Outcome::Complete, "complete"},
                                                     {Outcome::Error, "error"},
                                                     {Outcome::Aborted, "aborted"},
                                                     {Outcome::Interrupted, "interrupted"}};
const std::pair<Verdict, const char *> verdicts[] = {
    {Verdict::Pass, "pass"}, {Verdict::Fail, "fail"}, {Verdict::None, "none"}};
} // namespace

QString kindText(Kind kind)
{
    return toTable(kind, kinds);
}
QString outcomeText(Outcome outcome)
{
    return toTable(outcome, outcomes);
}
QString verdictText(Verdict verdict)
{
    return toTable(verdict, verdicts);
}
bool kindFromText(const QString &text, Kind *kind)
{
    return fromTable(text, kinds, kind);
}
bool outcomeFromText(const QString &text, Outcome *outcome)
{
    return fromTable(text, outcomes, outcome);
}
bool verdictFromText(const QString &text, Verdict *verdict)
{
    return fromTable(text, verdicts, verdict);
}

InputFile InputFile::fromPath(const QString &role, const QString &path)
{
    InputFile input{role, path, -1, {}};
    // Only a regular file is read: opening a pipe or a device would wait for a writer or
    // read without end, and the run must never hang on its record.
    if (!QFileInfo(path).isFile())
        return input;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return input;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return input;
    input.size = file.size();
    input.sha256 = QString::fromLatin1(hash.result().toHex());
    return input;
}

QString utcText(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime utcFromText(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.isValid() ? time.toUTC() : QDateTime();
}

QString offsetText(int seconds)
{
    const QChar sign = seconds < 0 ? u'-' : u'+';
    const int minutes = qAbs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(sign)
        .arg(minutes / 60, 2, 10, QChar(u'0'))
        .arg(minutes % 60, 2, 10, QChar(u'0'));
}

namespace {
int offsetFromText(const QString &text, bool *ok)
{
    *ok = text.size() == 6 && (text[0] == u'+' || text[0] == u'-') && text[3] == u':';
    if (!*ok)
        return 0;
    bool hoursOk = false, minutesOk = false;
    const int hours = text.mid(1, 2).toInt(&hoursOk);
    const int minutes = text.mid(4, 2).toInt(&minutesOk);
    *ok = hoursOk && minutesOk;
    const int seconds = hours * 3600 + minutes * 60;
    return text[0] == u'-' ? -seconds : seconds;
}
} // namespace

QJsonObject toJson(const Record &record)
{
    QJsonArray inputs;
    for (const InputFile &input : record.inputs) {
        inputs.append(QJsonObject{{"role", input.role},
                                  {"name", input.name},
                                  {"size", input.size},
                                  {"sha256", input.sha256}});
    }
    QJsonArray checks;
    for (const Check &check : record.checks) {
        checks.append(QJsonObject{{"command", check.command},
                                  {"context", check.context},
                                  {"address", check.address},
                                  {"expected", check.expected},
                                  {"read", check.read},
                                  {"outcome", check.outcome}});
    }
    QJsonArray phases;
    for (const Phase &phase : record.phases) {
        phases.append(QJsonObject{{"name", phase.name},
                                  {"outcome", phase.outcome},
                                  {"checks", phase.checks},
                                  {"words", phase.words},
                                  {"first_failing_address", phase.firstFailingAddress}});
    }
    return QJsonObject{
        {"id", record.id},
        {"schema_version", record.schemaVersion},
        {"kind", kindText(record.kind)},
        {"station", record.station},
        {"sequence", record.sequence},
        {"operator", record.operatorName},
        {"tool", record.tool},
        {"tool_version", record.toolVersion},
        {"retry_of", record.retryOf},
        {"port", record.port},
        {"device", record.device},
        {"identification", record.identification},
        {"sku", record.sku},
        {"serial", record.serial},
        {"inputs", inputs},
        {"started", utcText(record.started)},
        {"ended", utcText(record.ended)},
        {"utc_offset", offsetText(record.utcOffsetSeconds)},
        {"duration_ms", record.durationMs},
        {"outcome", outcomeText(record.outcome)},
        {"verdict", verdictText(record.verdict)},
        {"error", record.error},
        {"checks", checks},
        {"phases", phases},
        {"log", record.log},
    };
}

namespace {
// Reads named members with their expected JSON types and remembers the first that is not.
class JsonReader
{
public:
    JsonReader(const QJsonObject &object, const QString &where) : m_object(object), m_where(where)
    {}
    QString text(const char *name)
    {
        const QJsonValue value = m_object.value(QLatin1String(name));
        if (!value.isString())
            fail(name, "text");
        return value.toString();
    }
    qint64 number(const char *name)
    {
        const QJsonValue value = m_object.value(QLatin1String(name));
        if (!value.isDouble())
            fail(name, "number");
        return value.toInteger();
    }
    QJsonArray array(const char *name)
    {
        const QJsonValue value = m_object.value(QLatin1String(name));
        if (!value.isArray())
            fail(name, "list");
        return value.toArray();
    }
    void fail(const char *name, const char *what)
    {
        if (m_why.isEmpty())
            m_why = QStringLiteral("%1\"%2\" is not a %3")
                        .arg(m_where, QLatin1String(name), QLatin1String(what));
    }
    void failWith(const QString &why)
    {
        if (m_why.isEmpty())
            m_why = m_where + why;
    }
    const QString &why() const { return m_why; }

private:
    QJsonObject m_object;
    QString m_where;
    QString m_why;
};
} // namespace

bool fromJson(const QJsonObject &object, Record *record, QString *why)
{
    JsonReader in(object, {});
    Record out;
    out.id = in.text("id");
    out.schemaVersion = int(in.number("schema_version"));
    if (!kindFromText(in.text("kind"), &out.kind))
        in.failWith(QStringLiteral("\"kind\" names no kind of record"));
    out.station = in.text("station");
    out.sequence = in.number("sequence");
    out.operatorName = in.text("operator");
    out.tool = in.text("tool");
    out.toolVersion = in.text("tool_version");
    out.retryOf = in.text("retry_of");
    out.port = in.text("port");
    out.device = in.text("device");
    out.identification = in.text("identification");
    out.sku = in.text("sku");
    out.serial = in.text("serial");
    for (const QJsonValue &value : in.array("inputs")) {
        JsonReader item(value.toObject(), QStringLiteral("an input's "));
        out.inputs.append(
            {item.text("role"), item.text("name"), item.number("size"), item.text("sha256")});
        in.failWith(item.why());
    }
    out.started = utcFromText(in.text("started"));
    if (!out.started.isValid())
        in.failWith(QStringLiteral("\"started\" is not a UTC time"));
    const QString ended = in.text("ended");
    out.ended = utcFromText(ended);
    if (!ended.isEmpty() && !out.ended.isValid())
        in.failWith(QStringLiteral("\"ended\" is not a UTC time"));
    bool offsetOk = false;
    out.utcOffsetSeconds = offsetFromText(in.text("utc_offset"), &offsetOk);
    if (!offsetOk)
        in.failWith(QStringLiteral("\"utc_offset\" is not an offset like +01:00"));
    out.durationMs = in.number("duration_ms");
    if (!outcomeFromText(in.text("outcome"), &out.outcome))
        in.failWith(QStringLiteral("\"outcome\" names no outcome"));
    if (!verdictFromText(in.text("verdict"), &out.verdict))
        in.failWith(QStringLiteral("\"verdict\" names no verdict"));
    out.error = in.text("error");
    for (const QJsonValue &value : in.array("checks")) {
        JsonReader item(value.toObject(), QStringLiteral("a check's "));
        out.checks.append({item.text("command"), item.text("context"), item.text("address"),
                           item.text("expected"), item.text("read"), item.text("outcome")});
        in.failWith(item.why());
    }
    for (const QJsonValue &value : in.array("phases")) {
        JsonReader item(value.toObject(), QStringLiteral("a phase's "));
        out.phases.append({item.text("name"), item.text("outcome"), int(item.number("checks")),
                           item.number("words"), item.text("first_failing_address")});
        in.failWith(item.why());
    }
    out.log = in.text("log");
    if (!in.why().isEmpty()) {
        if (why)
            *why = in.why();
        return false;
    }
    *record = out;
    return true;
}

QString digest(const Record &record)
{
    const QByteArray json = QJsonDocument(toJson(record)).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex());
}

} // namespace Records
