#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class QTemporaryDir;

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

// For a reader that opens the file by its path itself (the configuration reader): true
// when the path is a regular file within the cap, else false after saying why not.
bool check(const QString &path);

// Standard input copied whole into a file of that name in folder, for such a reader: its
// path, or nothing after saying why not.
std::optional<QString> standardInputAsFile(const QTemporaryDir &folder, const QString &name);

// The name of a file in messages: "standard input" for "-".
QString shownName(const QString &path);

} // namespace Holvar::InputFiles
