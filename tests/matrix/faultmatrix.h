#pragma once

#include <QString>
#include <QStringList>
#include <ostream>
#include <utility>

// The fault matrix: every operation of the two tools against every way a module or its
// cable can misbehave. Each cell names the simulator's options that make the fault, what
// the operator must be told, and how long the operation may take at most (its own waits
// plus a margin). A cell that cannot happen says why instead.
namespace FaultMatrix {

enum class Operation {
    StartUpScan,
    ScanPort,
    Read,
    Write,
    Validate,
    Script,
    ResetAndSave,
    Dump,
    ManufacturingLoad,
    Update,
    // The command-line program, one process a command.
    HolvarProbe,
    HolvarRun,
    HolvarTest,
    HolvarDump,
    HolvarUpdate,
};

enum class Fault {
    Vanishes,
    Silent,
    ShortReply,
    ExtraBytes,
    SplitReply,
    LateReply,
    CorruptWord,
    NoGo,
    // One register read gets no answer while the module answers the others.
    NoReplyAt,
};

struct Cell
{
    Cell(Operation operation, Fault fault, QStringList options, QString expected, QString forbidden,
         double limitSeconds, QString notApplicable = {})
        : operation(operation), fault(fault), options(std::move(options)),
          expected(std::move(expected)), forbidden(std::move(forbidden)),
          limitSeconds(limitSeconds), notApplicable(std::move(notApplicable))
    {}

    Operation operation;
    Fault fault;
    // The simulator's options for the faulty module.
    QStringList options;
    // The operator's report must hold this text...
    QString expected;
    // ...and must not hold this one (a false pass), when given.
    QString forbidden;
    // The operation ends within this many seconds.
    double limitSeconds = 0;
    // Why the fault cannot meet this operation; the cell then runs nothing.
    QString notApplicable;
    // The command-line program's exit status (its rows only).
    int exitStatus = -1;
};

inline bool isHolvar(Operation operation)
{
    return operation >= Operation::HolvarProbe;
}

QString name(Operation operation);
QString name(Fault fault);

// Every cell, operations in rows and faults in columns.
QList<Cell> cells();

inline void PrintTo(const Cell &cell, std::ostream *out)
{
    *out << qPrintable(name(cell.operation)) << " / " << qPrintable(name(cell.fault));
}

} // namespace FaultMatrix
