#pragma once

#include <QString>
#include <functional>

class SerialPort;

// Finding the module: each COM port in turn is opened with the facade's settings of the
// moment, sent the probe, and given one second to answer with a text that holds "HLV".
// The text received is gathered over the whole scan, so an identification split over
// two ports' answers counts on the later port. Ports that cannot be opened are passed
// over without a wait. The port is closed when the scan ends; the caller opens the one
// found. Returns the port number, or 0 when none answered or the port's run was cancelled.
int discoverModule(SerialPort &port, int highestPort, const std::function<void(int)> &portTried);

// The register utility's scan of COM1 to COM16. It first sets text input, closes the port
// if open and clears the command box (clearCommandBox); one asterisk goes to the command
// box for every port tried (appendAsterisk), including ports that fail to open.
int FindComPort(SerialPort &port, const std::function<void()> &clearCommandBox,
                const std::function<void()> &appendAsterisk);

// The upgrade tool's scan of COM1 to COM8. On success the port selector's text becomes
// "USB on port COM" and the number (setSelectorText). Returns the number for UsbPort.
int FindUsbPort(SerialPort &port, const std::function<void(const QString &)> &setSelectorText);

// Opens the found port for work: "9600,n,8,2", then a one-second settling wait.
// Returns false (with the port's errorString()) when it cannot be opened.
bool OpenComPort(SerialPort &port, int ComPortNumber);

inline constexpr const char WorkSettings[] = "9600,n,8,2";
