#include "linelog.h"

#include <cerrno>
#include <cstring>

namespace modsim {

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

} // namespace modsim
