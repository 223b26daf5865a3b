/*
 * Writes the tool's text to the standard streams, with C0 and C1 control characters shown as
 * escapes so that input text cannot drive the terminal. It also builds aligned columns and
 * long-text excerpts, and escapes JSON for a single line. The first failed write to stdout, other
 * than a closed pipe, is remembered and reported through outputFailure(). It also reports whether
 * stderr is a terminal and its width.
 */
#include "holvar/textoutput.h"

#include "holvar/holvartexts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace Holvar {

namespace TextOutput {

QString plainLines(const QString &boxText)
{
    QString plain = boxText;
    plain.remove(u'\r');
    return plain;
}

namespace {
bool isControl(char16_t c)
{
    // Newline and tab are let through; carriage return, escape, DEL and the C1 range 0x80 to 0x9F
    // are not.
    return (c < 0x20 && c != u'\n' && c != u'\t') || (c >= 0x7F && c <= 0x9F);
}
} // namespace

QString escaped(const QString &text)
{
    // Text with no control characters is returned as it is, without a copy being built.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString shown;
    shown.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (isControl(c.unicode()))
            shown += QLatin1String("\\x") +
                     QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            shown += c;
    }
    return shown;
}

QString columns(const QList<QStringList> &rows)
{
    QList<QStringList> cells = rows;
    QList<int> widths;
    for (QStringList &row : cells)
        for (int i = 0; i < row.size(); ++i) {
            row[i] = escaped(row[i]);
            if (widths.size() <= i)
                widths.append(0);
            // Widths are measured after escaping, so the padding matches what is printed.
            widths[i] = qMax(widths[i], int(row[i].size()));
        }
    QString text;
    for (const QStringList &row : cells) {
        QString line;
        for (int i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
        text += line.trimmed() + u'\n';
    }
    return text;
}

QString excerpt(const QString &text)
{
    // Longer than any line the tools write themselves.
    constexpr qsizetype Longest = 200;
    if (text.size() <= Longest)
        return escaped(text);
    // A 250-character text becomes its first 200 characters, escaped, followed by "... (250
    // characters)".
    return escaped(text.left(Longest)) + QStringLiteral("... (%1 characters)").arg(text.size());
}

namespace {
QString s_outputFailure;

void write(std::FILE *stream, const QByteArray &bytes)
{
    // A closed reader makes this fail (SIGPIPE is not let end the program): dropped. Any
    // other refusal of standard output (a full disk under "> file") is kept, for the end.
    errno = 0;
    const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    const bool flushed = std::fflush(stream) == 0;
    // Failures on stderr are ignored; only stdout failures are recorded.
    if ((written == size_t(bytes.size()) && flushed) || stream != stdout)
        return;
    if (errno != EPIPE && s_outputFailure.isEmpty())
        s_outputFailure = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
}
} // namespace

QString outputFailure()
{
    return s_outputFailure;
}

void out(const QString &text)
{
    write(stdout, escaped(text).toLocal8Bit());
}

void outLine(const QString &line)
{
    write(stdout, (escaped(line) + u'\n').toLocal8Bit());
}

void errLine(const QString &line)
{
    write(stderr, (escaped(line) + u'\n').toLocal8Bit());
}

void problem(const QString &text)
{
    errLine(HolvarText::ProgramName + QLatin1String(": ") + text);
}

void problemTo(QTextStream &err, const QString &text)
{
    err << escaped(HolvarText::ProgramName + QLatin1String(": ") + text) << '\n';
}

void outJsonLine(const QString &json)
{
    QString safe;
    safe.reserve(json.size());
    for (const QChar c : json) {
        if (c.unicode() >= 0x7F && c.unicode() <= 0x9F)
            safe += QLatin1String("\\u00") + QString::number(c.unicode(), 16);
        else
            safe += c;
    }
    write(stdout, (safe + u'\n').toUtf8());
}

bool outBytes(const QByteArray &bytes)
{
    // The bytes are written unescaped, and failure is returned to the caller instead of being
    // recorded in outputFailure.
    const size_t written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return std::fflush(stdout) == 0 && written == size_t(bytes.size());
}

void errControl(const QString &text)
{
    // No escaping is done here, so this function passes terminal control sequences through as they
    // are.
    write(stderr, text.toLocal8Bit());
}

bool errorIsTerminal()
{
    // TERM=dumb counts as no terminal, even when stderr is a tty.
    if (qgetenv("TERM") == "dumb")
        return false;
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr));
#else
    return isatty(STDERR_FILENO);
#endif
}

int errorWidth()
{
#ifndef Q_OS_WIN
    winsize size{};
    // 80 columns is returned on Windows, when the ioctl fails, or when it reports a width of 0.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif
    return 80;
}

} // namespace TextOutput

} // namespace Holvar
