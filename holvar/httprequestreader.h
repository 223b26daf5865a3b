#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

namespace Holvar {

// One request's head, as the dashboard takes it: a method, an origin-form target, the
// version, and the header fields (names in lower case).
struct HttpRequest
{
    QByteArray method;
    QByteArray target;  // "/path?query"
    QByteArray version; // "HTTP/1.1" or "HTTP/1.0"
    QList<std::pair<QByteArray, QByteArray>> fields;

    QList<QByteArray> values(const QByteArray &lowerName) const;
    QByteArray value(const QByteArray &lowerName) const { return values(lowerName).value(0); }
    // HTTP/1.1 keeps the connection unless the client says close; HTTP/1.0 does not.
    bool keepsConnection() const;
};

// Why a request is refused before it is looked at; the connection is closed after it.
struct HttpRefusal
{
    int status = 400;
    QString why;
};

// Reads request heads from a connection's bytes, strictly and within bounds: the request
// line at most 8 KB, the header fields at most 16 KB and 100 in number, every line ended by
// CR LF, no folded or malformed field, and no body (a Content-Length above 0, or any
// Transfer-Encoding, is refused; so are lengths that disagree, or a Transfer-Encoding beside
// a Content-Length, which two servers on the way could read as two different requests).
// Bytes are scanned once as they arrive, so a head sent a byte at a time costs no more.
class HttpRequestReader
{
public:
    static constexpr qsizetype MaxRequestLine = 8 * 1024;
    static constexpr qsizetype MaxFieldBytes = 16 * 1024;
    static constexpr int MaxFields = 100;

    enum class Result { NeedMore, Request, Refused };
    // Looks at the bytes in BUFFER: a whole head is taken out of it into REQUEST.
    Result read(QByteArray *buffer, HttpRequest *request, HttpRefusal *refusal);

private:
    Result refuse(int status, const QString &why, HttpRefusal *refusal);
    Result finish(QByteArray *buffer, qsizetype end, HttpRequest *request, HttpRefusal *refusal);

    qsizetype m_scanned = 0;      // bytes of the buffer looked at so far
    qsizetype m_lineStart = 0;    // where the line being read starts
    qsizetype m_fieldsStart = -1; // where the fields start (after the request line)
    int m_fields = 0;
};

} // namespace Holvar
