#pragma once

#include <QByteArrayView>
#include <QString>

namespace Tessel {

// Scripts and configuration files are one-byte text. Notepad puts a UTF-8 byte-order mark
// in front of what it saves: that mark is no part of the first line, and is dropped. A file
// in UTF-16 or UTF-32 (a byte-order mark, or NUL bytes between its characters) would read
// as lines that mean something else, and is refused whole.
//
// Where the text of the file's bytes begins (3 after a UTF-8 mark, else 0), or -1 with
// the reason in why for a file that is not one-byte text.
qsizetype oneByteTextStart(QByteArrayView bytes, QString *why);

} // namespace Tessel
