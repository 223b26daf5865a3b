/*
 * Parses HTTP request heads incrementally from a connection's growing byte buffer. read scans each
 * arriving byte once for LF, tracks where the current line and the fields start and how many
 * fields came, and enforces the size limits as each line ends. On the blank line it hands off to
 * finish, which splits the head, checks the request line, fields, length and Host, takes the head
 * out of the buffer and fills the request. Refusal and success both reset the scan state. The
 * offsets index the buffer passed in, so between calls bytes may only be appended to it.
 */
#include "holvar/httprequestreader.h"

namespace Holvar {

namespace {
bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// Visible characters, blanks and tabs, and bytes above 127; no control character.
bool isFieldValue(QByteArrayView text)
{
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7f)
            return false;
    }
    return true;
}

// An origin-form target: "/" then visible characters only.
bool isTarget(QByteArrayView text)
{
    if (!text.startsWith('/'))
        return false;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Space, control bytes, DEL and every byte above 127 are refused, so a target with raw
        // non-ASCII bytes fails here.
        if (byte <= 0x20 || byte >= 0x7f)
            return false;
    }
    return true;
}
} // namespace

// Names are compared exactly, so the caller must pass the name in lower case, as finish stores
// them; the values come in arrival order, and the list is empty when none came.
QList<QByteArray> HttpRequest::values(const QByteArray &lowerName) const
{
    QList<QByteArray> found;
    for (const auto &[name, value] : fields) {
        if (name == lowerName)
            found.append(value);
    }
    return found;
}

bool HttpRequest::keepsConnection() const
{
    if (version != "HTTP/1.1")
        return false;
    // Each comma-separated option counts, case ignored, so "Keep-Alive, Close" ends the
    // connection.
    for (const QByteArray &value : values("connection")) {
        for (const QByteArray &option : value.split(',')) {
            if (option.trimmed().toLower() == "close")
                return false;
        }
    }
    return true;
}

// The buffer is left untouched; only the scan state is reset, so a later call starts a fresh head.
HttpRequestReader::Result HttpRequestReader::refuse(int status, const QString &why,
                                                    HttpRefusal *refusal)
{
    *refusal = {status, why};
    m_scanned = 0;
    m_lineStart = 0;
    m_fieldsStart = -1;
    m_fields = 0;
    return Result::Refused;
}

HttpRequestReader::Result HttpRequestReader::read(QByteArray *buffer, HttpRequest *request,
                                                  HttpRefusal *refusal)
{
    for (;;) {
        // Searching from m_scanned rather than the line start means bytes already looked at are
        // not scanned again.
        const qsizetype newline = buffer->indexOf('\n', m_scanned);
        if (newline < 0) {
            m_scanned = buffer->size();
            // Before the request line the count starts at the buffer's start, so blank lines
            // before it count too; the +2 allows for CR LF.
            if (m_fieldsStart < 0 && buffer->size() > MaxRequestLine + 2)
                return refuse(414, QStringLiteral("the request line is longer than 8 KB"), refusal);
            // Counted from the first field, so the head stays bounded even while a field line is
            // still unfinished.
            if (m_fieldsStart >= 0 && buffer->size() - m_fieldsStart > MaxFieldBytes + 2)
                return refuse(431, QStringLiteral("the header fields are longer than 16 KB"),
                              refusal);
            return Result::NeedMore;
        }
        m_scanned = newline + 1;
        // The first test catches a bare LF at a line's start and keeps at(newline - 1) from
        // reading before the buffer when the line starts at 0.
        if (newline == m_lineStart || buffer->at(newline - 1) != '\r')
            return refuse(400, QStringLiteral("a line of the request does not end with CR LF"),
                          refusal);
        // A blank line is exactly CR LF, with the CR at m_lineStart.
        const bool blank = newline - 1 == m_lineStart;
        if (m_fieldsStart < 0) {
            // newline + 1 is every byte through this LF, leading blank lines included.
            if (newline + 1 > MaxRequestLine + 2)
                return refuse(414, QStringLiteral("the request line is longer than 8 KB"), refusal);
            // Blank lines before a request line are passed over, as clients may send one
            // after a previous request.
            if (!blank)
                m_fieldsStart = newline + 1;
        } else {
            if (newline + 1 - m_fieldsStart > MaxFieldBytes + 2)
                return refuse(431, QStringLiteral("the header fields are longer than 16 KB"),
                              refusal);
            if (blank)
                return finish(buffer, newline + 1, request, refusal);
            // Only non-blank lines are counted, so the 101st field line is refused as soon as it
            // ends.
            if (++m_fields > MaxFields)
                return refuse(431, QStringLiteral("the request has more than 100 header fields"),
                              refusal);
        }
        m_lineStart = newline + 1;
    }
}

HttpRequestReader::Result HttpRequestReader::finish(QByteArray *buffer, qsizetype end,
                                                    HttpRequest *request, HttpRefusal *refusal)
{
    // Every line up to the blank one that ends the head, each still with its CR.
    QList<QByteArray> lines = buffer->left(end - 2).split('\n');
    // end is just past the blank line, so left(end - 2) ends with the last field's LF and the
    // split leaves a trailing empty piece. For example, "GET / HTTP/1.1\r\nHost: a\r\n\r\n" gives
    // "GET / HTTP/1.1\r", "Host: a\r" and "", and the last is dropped.
    lines.removeLast();
    // The head leaves the buffer before any check, so a refused head is gone too; bytes after the
    // blank line stay for the next read.
    buffer->remove(0, end);
    for (QByteArray &line : lines)
        line.chop(1); // the CR, checked as the lines came
    // Blank lines that read passed over are empty now, so lines.value(0) below is the request
    // line.
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    HttpRequest head;
    // The split is on single spaces, so two blanks in a row make four parts and the line is
    // refused.
    const QList<QByteArray> parts = lines.value(0).split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || !isTarget(parts[1]))
        return refuse(400, QStringLiteral("the request line is not METHOD /path HTTP/1.1"),
                      refusal);
    head.method = parts[0];
    head.target = parts[1];
    head.version = parts[2];
    if (head.version != "HTTP/1.1" && head.version != "HTTP/1.0") {
        // "HTTP/2.0" has a version's shape and gets 505; "HTTP/2" or "FOO" gets 400.
        const bool looksLikeVersion = head.version.size() == 8 &&
                                      head.version.startsWith("HTTP/") && head.version.at(6) == '.';
        return refuse(looksLikeVersion ? 505 : 400,
                      QStringLiteral("the dashboard speaks HTTP/1.1 and HTTP/1.0"), refusal);
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        // colon <= 0 covers both a missing colon (-1) and an empty name (0).
        const qsizetype colon = line.indexOf(':');
        // A blank before the colon or at the line's start (a folded line) is refused: two
        // readers could take such a field differently.
        if (colon <= 0 || !isToken(QByteArrayView(line).first(colon)))
            return refuse(400, QStringLiteral("a header field is malformed"), refusal);
        // Surrounding whitespace is trimmed before the control check, so a tab there is dropped
        // rather than checked.
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (!isFieldValue(value))
            return refuse(400, QStringLiteral("a header field holds a control character"), refusal);
        // Names are stored in lower case, so values("host") finds "Host" and "HOST" alike.
        head.fields.append({line.left(colon).toLower(), value});
    }

    // No body is taken: only a request that has none, said one way, is read.
    const QList<QByteArray> lengths = head.values("content-length");
    if (!head.values("transfer-encoding").isEmpty())
        return refuse(400,
                      lengths.isEmpty()
                          ? QStringLiteral("the dashboard takes no request body")
                          : QStringLiteral("a request with both Transfer-Encoding and "
                                           "Content-Length is refused"),
                      refusal);
    QByteArray length;
    for (const QByteArray &field : lengths) {
        for (const QByteArray &item : field.split(',')) {
            const QByteArray number = item.trimmed();
            // At most 18 digits keeps toLongLong below its overflow point. Values are compared as
            // numbers, so "0" and "00" agree.
            bool digits = !number.isEmpty() && number.size() <= 18;
            for (char c : number)
                digits = digits && c >= '0' && c <= '9';
            if (!digits)
                return refuse(400, QStringLiteral("Content-Length is not a number"), refusal);
            if (!length.isEmpty() && number.toLongLong() != length.toLongLong())
                return refuse(400, QStringLiteral("the request gives two different lengths"),
                              refusal);
            length = number;
        }
    }
    // A length of 0 is accepted as saying there is no body.
    if (!length.isEmpty() && length.toLongLong() > 0)
        return refuse(413, QStringLiteral("the dashboard takes no request body"), refusal);
    // Zero Host fields, or more than one, are refused.
    if (head.values("host").size() != 1)
        return refuse(400, QStringLiteral("the request must name one Host"), refusal);

    *request = head;
    m_scanned = 0;
    m_lineStart = 0;
    m_fieldsStart = -1;
    m_fields = 0;
    return Result::Request;
}

} // namespace Holvar
