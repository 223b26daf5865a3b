#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

// The verdict rule stated on its own, from what a configuration asks of the module and
// what the module does, without the tools' code: the oracle's cases and their expected
// outcome and verdict for each front end.
namespace VerdictOracle {

enum class Front { HolvarRun, HolvarTest, SessionLoad, SessionExecute };
inline constexpr std::array AllFronts{Front::HolvarRun, Front::HolvarTest, Front::SessionLoad,
                                      Front::SessionExecute};
QString frontName(Front front);
// A manufacturing test: it resets the module first and must prove its configuration.
inline bool isTest(Front front)
{
    return front == Front::HolvarTest || front == Front::SessionLoad;
}
// holvar reads the whole script before it touches the module.
inline bool checksFirst(Front front)
{
    return front == Front::HolvarRun || front == Front::HolvarTest;
}

// What holvar says of a script it refused before the port: no outcome, no record.
inline const QString Refused = QStringLiteral("refused");

// A frame that goes to the module, in order, with what a V line expects of it.
struct Frame
{
    enum Kind { Write, Validate, Read, Reset, Save } kind = Write;
    quint16 address = 0;
    quint32 held = 0;     // what the register holds when it is read
    quint32 expected = 0; // what a V line expects
};

// A configuration file and what its script asks of the module.
struct Script
{
    QByteArray cfg;
    QList<Frame> frames;     // the frames of its script lines
    bool badLine = false;    // a line the interpreter or a register operation refuses
    bool unreadable = false; // not one-byte text: no script at all
    QString sku;             // the first "$" line's SKU, blanks trimmed
};

// How the simulated module misbehaves.
struct Fault
{
    enum Kind {
        None,
        Silent,
        MuteAfter,
        NoReplyAt,
        ShortReplies,
        ExtraBytes,
        HangupAfter,
        Corrupt
    };
    Kind kind = None;
    int frames = 0;      // MuteAfter, HangupAfter: counted from the probe, 1 for it
    quint16 address = 0; // NoReplyAt, Corrupt
    QString name;
    QStringList options; // modsim's
};
Fault fault(Fault::Kind kind, int frames = 0, quint16 address = 0);

struct Case
{
    int number = 0;
    QString name;
    Script script;
    Fault fault;
};

// Every "outcome verdict" the rule allows this front end (a module lost after the last
// answer may or may not be noticed), or Refused.
QStringList expectedFor(const Case &c, Front front);

QList<Case> generateCases(quint32 seed, int count);
// The cases by which the verdict was found wrong, each once.
QList<Case> namedCases();

} // namespace VerdictOracle
