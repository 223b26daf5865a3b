#pragma once

#include "tessel/core/runresult.h"

#include <QString>
#include <QStringView>

namespace Link {
class Cancellation;
}

namespace Tessel {

class RegisterContext;
class RegisterDisplay;
class RegisterOperations;

// Saves a script (the command box's, as File > Save hands it over) as a configuration file: one
// file line per script line, CR LF ended. A W line becomes a 14-digit register record carrying the
// register context in force at that line, "~" a save record, "$" lines stay as they are, and
// everything else is kept behind a "*". C and S lines change the context boxes as they would when
// run, so the records follow them; nothing is sent to the module.
class ConfigWriter
{
public:
    ConfigWriter(RegisterDisplay &display, RegisterContext &context, RegisterOperations &operations,
                 const Link::Cancellation &run)
        : m_display(display), m_context(context), m_operations(operations), m_run(run)
    {}

    // What becomes of the file when a line cannot be taken: the window keeps the line as a
    // comment; the command line writes nothing and names the line.
    enum class RejectedLines { KeptAsComments, NothingWritten };

    // Converts every line, then replaces the file in one step: the previous file stays
    // intact until the new one is complete. A name that exists and is not a regular file
    // (a folder, a device, a pipe) is not written. A file that cannot be written is
    // reported with a modal message naming it and the system's reason. The result lists
    // each line that could not be taken (its script line, the message shown for it). The
    // context and the operations must keep account in one journal, where their refusals
    // are read from.
    SaveResult WriteConfigFile(const QString &path, const QString &script,
                               RejectedLines rejectedLines = RejectedLines::KeptAsComments);

    // The file line for one script line whose control characters are already removed.
    QString ConvertScriptLine(QStringView line);

private:
    RegisterDisplay &m_display;
    RegisterContext &m_context;
    RegisterOperations &m_operations;
    const Link::Cancellation &m_run;
};

} // namespace Tessel
