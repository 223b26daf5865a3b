#pragma once

#include "modsim/linelog.h"
#include "modsim/lineschedule.h"
#include "modsim/linkoptions.h"
#include "modsim/module.h"

#include <optional>
#include <string>

namespace Modsim {

// One simulated device: a pseudo-terminal with a module behind it and a symbolic link
// in front. A tool opens the link like any serial device; it may close and reopen it
// as often as it likes. While nobody holds the device the pty's master side reports a
// hang-up; the link is then checked every few milliseconds rather than polled.
class PtyLink
{
public:
    explicit PtyLink(LinkOptions options);
    PtyLink(const PtyLink &) = delete;
    PtyLink &operator=(const PtyLink &) = delete;
    // Closes the device and removes the link, if it still points at the device.
    ~PtyLink();

    // Opens the log, reads the EEPROM file, makes the pty and the link. False says why.
    bool create(std::string &error);

    // One pass: take what the tool wrote, let the module answer what has arrived, send
    // what is due, note opens, closes and new line settings.
    void service(double now);

    // When service() must run again at the latest; infinity when nothing is scheduled.
    double nextDeadline() const;

    const std::string &path() const { return m_options.path; }
    int descriptor() const { return m_master; }
    bool isHeld() const { return m_held; }
    bool isGone() const { return m_master < 0; }
    bool waitsForRoom() const { return m_writeBlocked; }

private:
    // A raw pseudo-terminal as a module's device; its master (or -1 and why).
    static int openDevice(std::string &device, std::string &error);
    bool makeLink(std::string &error);
    bool pointLinkAt(const std::string &device);
    void renewDevice(double now);
    void removeLink();
    bool readInput(double now);
    void noteHolder(bool held, double now);
    void noteLineSettings(double now);
    void takeArrivals(double now);
    void logErrors();
    void sendDue(double now);
    void hangUp(double now);

    LinkOptions m_options;
    Module m_module;
    LineLog m_log;
    LineSchedule m_received;
    LineSchedule m_sent;
    std::string m_device;
    std::string m_lineSettings;
    int m_master = -1;
    bool m_linked = false;
    bool m_held = false;
    bool m_writeBlocked = false;
    bool m_hangupDue = false;
    std::optional<double> m_hangupAt;
    // When the stray bytes after the last answer are due, if still wanted.
    std::optional<double> m_strayAt;
};

} // namespace Modsim
