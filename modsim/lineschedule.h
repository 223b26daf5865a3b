#pragma once

#include "modsim/bytes.h"
#include "modsim/lineformat.h"

#include <deque>
#include <limits>
#include <vector>

namespace Modsim {

// One direction of the serial line. Each byte is stamped with the moment it has fully
// crossed the line: one character time after the previous byte finished, or after it
// was handed over, whichever is later. Stamps are absolute, so a late wake-up of the
// simulator does not stretch the schedule. A character time of zero is a line without
// delay.
class LineSchedule
{
public:
    struct TimedByte
    {
        std::uint8_t byte;
        double time;
        // The line settings of the sender when it handed the byte over.
        LineFormat format;
    };

    explicit LineSchedule(double characterSeconds) : m_characterSeconds(characterSeconds) {}

    // Queues bytes handed over at `handedOver`, leaving `gapAfterEach` of idle line
    // behind every byte.
    void push(const Bytes &bytes, double handedOver, double gapAfterEach = 0,
              const LineFormat &format = kModuleLineFormat);

    // The bytes that have crossed by `now`, oldest first; they stay queued until dropped.
    std::vector<TimedByte> arrived(double now) const;
    void drop(std::size_t count);
    void clear() { m_queue.clear(); }

    bool empty() const { return m_queue.empty(); }
    // When the oldest queued byte arrives; infinity when nothing is queued.
    double nextArrival() const
    {
        return m_queue.empty() ? std::numeric_limits<double>::infinity() : m_queue.front().time;
    }

private:
    double m_characterSeconds;
    double m_lineFreeAt = 0;
    std::deque<TimedByte> m_queue;
};

} // namespace Modsim
