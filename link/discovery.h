#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace Link {

class SerialPort;

// The module probe, the one every search for a module sends: the probe frame on the open port,
// then one second for an answer that holds "HLV". What comes in is added to received, which a
// scan keeps over all its ports. True when the identification came. With Until::LineEnd the
// rest of the identification line is awaited too, within the same second (and a moment at
// least), so that a module whose bytes come apart is still given all of it.
enum class ProbeUntil { Identification, LineEnd };
bool probeModule(SerialPort &port, QByteArray *received,
                 ProbeUntil until = ProbeUntil::Identification);
inline constexpr double ProbeReplySeconds = 1.0;
// The most bytes one probe takes from its port: a device that floods the line with text
// (not a module) must not fill the memory, nor the operator's screen.
inline constexpr qsizetype ProbeMostBytes = 256;

// Finding the module: each COM port from COM1 to highestPort in turn is opened with the facade's
// settings of the moment, sent the probe, and given one second to answer with a text that holds
// "HLV". The text received is gathered over the whole scan, so an identification split over two
// ports' answers counts on the later port. Ports that cannot be opened are passed over without a
// wait; portTried (may be empty) hears of every port before it is tried, including ports that fail
// to open. The port is closed when the scan ends; the caller opens the one found. Returns the port
// number, or 0 when none answered or the port's run was cancelled. When answer is given, it
// receives the text the module answered the probe with (empty when none answered).
int discoverModule(SerialPort &port, int highestPort, const std::function<void(int)> &portTried,
                   QString *answer = nullptr);

// Opens the found port for work: "9600,n,8,2", then a one-second settling wait.
// Returns false (with the port's errorString()) when it cannot be opened.
bool OpenComPort(SerialPort &port, int ComPortNumber);

inline constexpr const char WorkSettings[] = "9600,n,8,2";

} // namespace Link
