/*
 * Times bytes on the line: push stamps arrivals in queue order, arrived returns the prefix due by
 * now, and drop removes that prefix once used.
 */
#include "modsim/lineschedule.h"

#include <algorithm>

namespace Modsim {

void LineSchedule::push(const Bytes &bytes, double handedOver, double gapAfterEach,
                        const LineFormat &format)
{
    for (std::uint8_t byte : bytes) {
        // E.g. two bytes handed over at 0 with 0.001 s a character and no gap arrive at 0.001 and
        // 0.002.
        const double arrival = std::max(handedOver, m_lineFreeAt) + m_characterSeconds;
        m_queue.push_back({byte, arrival, format});
        m_lineFreeAt = arrival + gapAfterEach;
    }
}

std::vector<LineSchedule::TimedByte> LineSchedule::arrived(double now) const
{
    std::vector<TimedByte> due;
    for (const TimedByte &queued : m_queue) {
        if (queued.time > now)
            break;
        due.push_back(queued);
    }
    return due;
}

void LineSchedule::drop(std::size_t count)
{
    m_queue.erase(m_queue.begin(), m_queue.begin() + std::min(count, m_queue.size()));
}

} // namespace Modsim
