#include "modsim/linelog.h"

#include <cerrno>
#include <cstring>

namespace Modsim {

const std::vector<LogLineKind> &logLineKinds()
{
    static const std::vector<LogLineKind> kinds = {
        {"rx", "2A", "a byte the module received, at its modelled arrival"},
        {"tx", "48", "a byte the module sent, when it was written"},
        {"frame", "2A3F", "a frame the module recognised, all its bytes"},
        {"line", "9600,n,8,2",
         "the device's line settings, at every open and whenever they change"},
        {"open", "",
         "a tool opened the device (a close and reopen within about 5 ms may pass "
         "unnoticed)"},
        {"close", "", "the tool closed the device"},
        {"hangup", "", "the simulator closed the device (--hangup-after)"},
        {"warning", "TEXT", "something the simulator could not do (write the EEPROM file)"},
        {"error", "TEXT",
         "something a module would refuse: a byte outside a frame, a frame with wrong fixed "
         "bytes, a byte during a reset or a save, a character sent with other line settings"},
    };
    return kinds;
}

LineLog::~LineLog()
{
    if (m_file)
        std::fclose(m_file);
}

bool LineLog::open(const std::string &path, std::string &error)
{
    m_path = path;
    m_file = std::fopen(path.c_str(), "w");
    if (!m_file) {
        error = "cannot write the log " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void LineLog::byte(double time, const char *direction, std::uint8_t byte)
{
    if (m_file)
        std::fprintf(m_file, "%.6f %s %02X\n", time, direction, byte);
}

void LineLog::event(double time, const char *what, const std::string &detail)
{
    if (!m_file)
        return;
    if (detail.empty())
        std::fprintf(m_file, "%.6f %s\n", time, what);
    else
        std::fprintf(m_file, "%.6f %s %s\n", time, what, detail.c_str());
}

void LineLog::flush()
{
    if (!m_file)
        return;
    // A full disk loses log lines; say so once rather than let a test read a short log.
    if ((std::fflush(m_file) != 0 || std::ferror(m_file)) && !m_failed) {
        m_failed = true;
        std::fprintf(stderr, "modsim: cannot write the log %s: %s\n", m_path.c_str(),
                     std::strerror(errno));
    }
}

} // namespace Modsim
