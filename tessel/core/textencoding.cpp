#include "tessel/core/textencoding.h"

namespace Tessel {

namespace {
bool startsWith(QByteArrayView bytes, QByteArrayView mark)
{
    return bytes.size() >= mark.size() && bytes.first(mark.size()) == mark;
}
} // namespace

qsizetype oneByteTextStart(QByteArrayView bytes, QString *why)
{
    const auto refuse = [why](const char *what) {
        *why = QStringLiteral("%1, not one-byte text: save it as ANSI or UTF-8")
                   .arg(QLatin1String(what));
        return qsizetype(-1);
    };
    // UTF-32's little-endian mark begins with UTF-16's: the longer is looked for first.
    if (startsWith(bytes, QByteArrayView("\xFF\xFE\0\0", 4)) ||
        startsWith(bytes, QByteArrayView("\0\0\xFE\xFF", 4)))
        return refuse("the file is UTF-32 text");
    if (startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF"))
        return refuse("the file is UTF-16 text");
    // No script or configuration holds a NUL: between characters it is UTF-16 or UTF-32.
    if (bytes.contains('\0'))
        return refuse("the file holds NUL bytes between its characters (UTF-16 or UTF-32)");
    return startsWith(bytes, "\xEF\xBB\xBF") ? 3 : 0;
}

} // namespace Tessel
