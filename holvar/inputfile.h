#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Every file a command reads goes through here. Only a regular file is read: a FIFO would
// wait for a writer for ever, a device (/dev/zero) never ends, a folder is no input. A
// file larger than any script, configuration or image is refused before it is read. "-"
// is standard input, read to its end with the same cap. Each refusal is said on standard
// error with the file's name; the caller ends with the bad-input status.
namespace Holvar::InputFiles {

// No script or configuration file comes near this: a module has a few thousand registers
// at most, and the largest firmware image is refused by its own reader at 8 MB.
inline constexpr qint64 LargestBytes = 8 * 1024 * 1024;

// True for "-", standard input (or standard output where a command writes).
bool isStandard(const QString &path);

// The whole file, or nothing after saying why not.
std::optional<QByteArray> read(const QString &path);

// The name of a file in messages: "standard input" for "-".
QString shownName(const QString &path);

} // namespace Holvar::InputFiles
