/*
 * Implements the diff command. Each of the two files is loaded and run through the configuration
 * writer into a shared temporary folder. The written records are read back into a sorted map from
 * register to value. The union of both maps' keys is then walked in order, and registers whose
 * values differ are printed one per line or gathered into a JSON array. Any difference gives the
 * module-failed status. A file that cannot be loaded, written or reopened gives bad input and
 * stops the comparison.
 */
#include "holvar/commands.h"

#include "holvar/commandoptions.h"
#include "holvar/holvartexts.h"
#include "holvar/inputfile.h"
#include "holvar/jsonoutput.h"
#include "holvar/scriptfile.h"
#include "holvar/tesselsession.h"
#include "holvar/textoutput.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

namespace Holvar {

namespace {
// A register record is 14 characters once trimmed: controller in 0–1, special function in 2–3,
// address in 4–7 and value in 8–13. Lines of any other length are passed over.
constexpr int RecordLength = 14;
// Records whose special function field holds this text are skipped when the registers are read
// back.
const QLatin1String SaveRecordFunction("80");
// Marks a register one file lacks. A real value is always six characters, so it can never equal
// this one-character text.
const QLatin1String Missing("-");

// Register "B4:00 01FF" -> its value, the last write of the file winning.
using Registers = QMap<QString, QString>;

// The file's registers as the configuration writer records them: each W line carries
// the context in force at it, however the file sets that context.
std::optional<Registers> registersOf(const QString &path, const QTemporaryDir &folder, int index)
{
    TesselSession session(TesselSession::LogTo::RecordOnly);
    QString script;
    if (ScriptFile::load(path, session.utility(), script) != ExitStatus::Success)
        return std::nullopt;
    session.locateMessagesIn(InputFiles::shownName(path), ScriptFile::isConfiguration(path));
    // Each file gets its own name in the shared folder (0.cfg for A, 1.cfg for B), so B's records
    // never overwrite A's.
    const QString records = folder.filePath(QStringLiteral("%1.cfg").arg(index));
    // A save that reports success still fails the file when the session recorded bad input while
    // loading or writing.
    if (ScriptFile::save(records, script, session.utility()) != ExitStatus::Success ||
        session.outcome() == ExitStatus::BadInput)
        return std::nullopt;

    QFile file(records);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Registers registers;
    while (!file.atEnd()) {
        const QString record = QString::fromLatin1(file.readLine()).trimmed();
        // trimmed drops the line end before the length check, so a 14-character record followed by
        // CRLF still counts.
        if (record.size() != RecordLength || record.mid(2, 2) == SaveRecordFunction)
            continue;
        // For example, record "B40001FF00A5C3" gives key "B4:00 01FF" and value "00A5C3". insert
        // replaces an earlier value, so a register written twice keeps its last value.
        registers.insert(record.left(2) + u':' + record.mid(2, 2) + u' ' + record.mid(4, 4),
                         record.mid(8, 6));
    }
    return registers;
}
} // namespace

ExitStatus diffCommand(const QStringList &arguments)
{
    CommandLine line(QStringLiteral("diff"), HolvarText::DiffDescription);
    line.addJsonOption(HolvarText::DiffJsonOption);
    line.parser().addPositionalArgument(
        QStringLiteral("A"), QStringLiteral("script or .cfg file, - for standard input"));
    line.parser().addPositionalArgument(QStringLiteral("B"), QStringLiteral("script or .cfg file"));
    if (const auto ended = line.parse(arguments, 2, 2, QStringLiteral("A and B")))
        return *ended;

    // A file that cannot be compared: standard error says why; --json names the file.
    const auto unreadable = [&](const QString &path) {
        if (line.json())
            JsonOutput::print(QJsonObject{{"command", "diff"},
                                          {"exitStatus", int(ExitStatus::BadInput)},
                                          {"unreadableFile", InputFiles::shownName(path)}});
        return ExitStatus::BadInput;
    };
    QTemporaryDir folder;
    // A is read first, so when both files are bad only A is named. The folder and its records are
    // removed when the command returns.
    const auto a = registersOf(line.positional()[0], folder, 0);
    if (!a)
        return unreadable(line.positional()[0]);
    const auto b = registersOf(line.positional()[1], folder, 1);
    if (!b)
        return unreadable(line.positional()[1]);

    // QMap keeps its keys sorted and unique, so this holds each register of either file once, in
    // order.
    QMap<QString, bool> keys;
    for (const QString &key : a->keys())
        keys.insert(key, true);
    for (const QString &key : b->keys())
        keys.insert(key, true);
    bool differ = false;
    QJsonArray registers;
    for (const QString &key : keys.keys()) {
        // A register present in only one file compares against "-", which never equals a real
        // value.
        const QString inA = a->value(key, Missing);
        const QString inB = b->value(key, Missing);
        if (inA == inB)
            continue;
        differ = true;
        if (!line.json()) {
            // One text line per difference: key, value in A, value in B, with "-" where a file
            // lacks the register.
            TextOutput::outLine(key + u' ' + inA + u' ' + inB);
            continue;
        }
        // "B4:00 01FF": a register missing from one file is null there.
        const auto value = [](const QString &text) {
            return text == Missing ? QJsonValue() : QJsonValue(text);
        };
        // Keys have the layout "CC:SS AAAA", so they are cut at 0, 3 and 6. For example, "B4:00
        // 01FF" gives controller B4, special function 00 and address 01FF.
        registers.append(QJsonObject{{"controller", key.left(2)},
                                     {"specialFunction", key.mid(3, 2)},
                                     {"address", key.mid(6, 4)},
                                     {"a", value(inA)},
                                     {"b", value(inB)}});
    }
    // Files that differ give status 1, the same status as a module that failed.
    const ExitStatus status = differ ? ExitStatus::ModuleFailed : ExitStatus::Success;
    if (line.json())
        JsonOutput::print(QJsonObject{{"command", "diff"},
                                      {"exitStatus", int(status)},
                                      {"differ", differ},
                                      {"registers", registers}});
    // A difference or an agreement that standard output did not take is no answer.
    return TextOutput::outputFailure().isEmpty() ? status : ExitStatus::BadInput;
}

} // namespace Holvar
