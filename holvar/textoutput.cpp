#include "textoutput.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace TextOutput {

QString plainLines(const QString &boxText)
{
    QString plain = boxText;
    plain.remove(u'\r');
    return plain;
}

namespace {
void write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}
} // namespace

void out(const QString &text)
{
    write(stdout, text);
}

void outLine(const QString &line)
{
    write(stdout, line + u'\n');
}

void errLine(const QString &line)
{
    write(stderr, line + u'\n');
}

bool outputIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdout));
#else
    return isatty(STDOUT_FILENO);
#endif
}

} // namespace TextOutput
