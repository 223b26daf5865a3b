/*
 * Records a link's events as timestamped text lines and gets them to the file without holding up
 * the serving thread. byte and event format lines into m_gathered, flush moves them under m_mutex
 * into m_toWrite and wakes the writer thread started by open, and syncBeforeSending writes
 * everything pending from the calling thread. m_fileMutex is held from taking a batch until it is
 * written, so batches from either thread keep their order. The destructor flushes, tells the
 * writer to finish, joins it and closes the file.
 */
#include "modsim/linelog.h"

#include <cerrno>
#include <chrono>
#include <cstdarg>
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
    // Flushing first puts the last gathered lines in m_toWrite, so the writer writes them before
    // it sees that it is closing.
    flush();
    if (m_writer.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
        }
        m_handedOver.notify_one();
        m_writer.join();
    }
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
    m_writer = std::thread([this] { writeLines(); });
    return true;
}

void LineLog::append(const char *format, ...)
{
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf returns the full length even when it truncates, so a length of 512 or more means
    // the line did not fit.
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (length < 0)
        return;
    if (std::size_t(length) < sizeof line) {
        m_gathered.append(line, std::size_t(length));
        return;
    }
    // A long detail (an error's text): format it again at its full length.
    std::string longLine(std::size_t(length) + 1, '\0');
    // The argument list was consumed by the first pass, so it is started again.
    va_start(arguments, format);
    std::vsnprintf(longLine.data(), longLine.size(), format, arguments);
    va_end(arguments);
    longLine.pop_back();
    m_gathered += longLine;
}

void LineLog::byte(double time, const char *direction, std::uint8_t byte)
{
    if (!m_file)
        return;
    // Only received bytes mark the log as needing a sync; a sent byte's line can wait for the
    // writer.
    if (std::strcmp(direction, "tx") != 0)
        m_receivedUnwritten = true;
    append("%.6f %s %02X\n", time, direction, byte);
}

void LineLog::event(double time, const char *what, const std::string &detail)
{
    if (!m_file)
        return;
    // Every event, including a close or a warning, counts as received and makes the next
    // syncBeforeSending write.
    m_receivedUnwritten = true;
    if (detail.empty())
        append("%.6f %s\n", time, what);
    else
        append("%.6f %s %s\n", time, what, detail.c_str());
}

void LineLog::flush()
{
    if (!m_file || m_gathered.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_toWrite += m_gathered;
    }
    m_gathered.clear();
    m_handedOver.notify_one();
}

void LineLog::syncBeforeSending()
{
    if (!m_file || !m_receivedUnwritten)
        return;
    m_receivedUnwritten = false;
    std::lock_guard<std::mutex> file(m_fileMutex);
    std::string lines;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Takes the lines already handed to the writer too, so together with what is still
        // gathered they reach the file in the order they were made.
        lines.swap(m_toWrite);
    }
    lines += m_gathered;
    m_gathered.clear();
    writeToFile(lines);
}

bool LineLog::writeToFile(const std::string &lines)
{
    if (lines.empty())
        return true;
    const bool written = std::fwrite(lines.data(), 1, lines.size(), m_file) == lines.size() &&
                         std::fflush(m_file) == 0;
    // A full disk loses log lines; say so once rather than let a test read a short log.
    if (!written && !m_failed) {
        m_failed = true;
        std::fprintf(stderr, "modsim: cannot write the log %s: %s\n", m_path.c_str(),
                     std::strerror(errno));
    }
    return written;
}

void LineLog::writeLines()
{
    std::string lines;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Wakes on a hand-over from flush or when the destructor sets m_closing.
            m_handedOver.wait(lock, [this] { return m_closing || !m_toWrite.empty(); });
            if (m_toWrite.empty())
                return; // closing, and everything is written
        }
        bool closing = false;
        {
            std::lock_guard<std::mutex> file(m_fileMutex);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                lines.clear();
                lines.swap(m_toWrite); // empty if the server wrote them itself meanwhile
                closing = m_closing;
            }
            writeToFile(lines);
        }
        // Lines handed over meanwhile wait a moment and go in one write: the serving
        // thread's hand-over then seldom has to wake this one.
        if (!closing)
            std::this_thread::sleep_for(std::chrono::milliseconds(WriteEveryMs));
    }
}

} // namespace Modsim
