#pragma once

#include "records/record.h"
#include "records/runoutcome.h"

#include <QList>
#include <QString>
#include <optional>

namespace Tessel {

// What a register session's operation did, as values: the front ends (the window, holvar's
// text and JSON, the station record) take their outcome and verdict from here, never from
// the log the operator reads.

// One W, V or R line as it ran against the module.
struct RegisterCheck
{
    enum class Outcome { Written, Pass, Fail, Read, NoReply, Error };

    QChar command;               // 'W', 'V' or 'R'
    QString context;             // controller and special function, "B4/00"
    QString address;             // four hexadecimal digits
    QString expected;            // written or expected; empty for a read
    std::optional<QString> read; // what the module answered; none when it did not
    Outcome outcome = Outcome::Error;
    int line = 0; // the script line, 1 for the first; 0 outside a script

    // A check whose result is not what the line asked for.
    bool failed() const
    {
        return outcome == Outcome::Fail || outcome == Outcome::NoReply || outcome == Outcome::Error;
    }
    Records::Check toRecord() const;
};

QString outcomeText(RegisterCheck::Outcome outcome);

// A script line the interpreter or a register operation refused.
struct RejectedLine
{
    int line = 0; // 1 for the first; 0 when no script was running
    QString reason;
    bool operator==(const RejectedLine &) const = default;
};

// A script run: EXECUTE, holvar run, and the script of a manufacturing test load. What
// happened, and the outcome and verdict that judgeScript (runverdict.h) gives it.
struct ScriptResult
{
    QList<RegisterCheck> checks;
    QList<RejectedLine> rejected;
    Records::RunOutcome outcome = Records::RunOutcome::Complete;
    Records::Verdict verdict = Records::Verdict::None;
    QString error; // why an operation that did not complete stopped, for the record

    int registerLinesDone = 0; // W lines written, V lines whose value read back equal
    int writesNotSent = 0;     // W lines that found the port closed or lost the device
    int unrecognisedLines = 0; // lines the interpreter did not understand (blank ones aside)
    bool portClosed = false;   // an operation found the port closed
    bool deviceLost = false;   // the port's device went away during the run
    bool cancelled = false;    // the run ended before the operation did
};

// A configuration save (File > Save, Save As, holvar convert and dump -o): whether the file
// was written, and each script line the configuration writer could not take, with the
// message it showed for it.
struct SaveResult
{
    bool written = false;
    QList<RejectedLine> rejected;
};

// One manufacturing test load (LOAD Module, holvar test): how far it went, and the outcome
// and verdict that judgeLoad (runverdict.h) gives it. The banner shows OK for a pass only.
struct LoadResult
{
    ScriptResult script; // the configuration's script as it ran; empty when it never ran
    bool cancelled = false;
    bool moduleFound = false;       // a port answered the scan
    bool configurationRead = false; // the configuration gave a script to load
    Records::RunOutcome outcome = Records::RunOutcome::Complete;
    Records::Verdict verdict = Records::Verdict::None;
    QString error;
    QString sku;
    int comPort = 0; // the module's port, 0 when none answered
    QString device;
    QString recordId;    // the station record of the load
    QString recordError; // why that record could not be stored; empty when it was
};

} // namespace Tessel
