/*
 * Runs the boot loader as a state machine: loadWord gathers 24-bit words between beginLoad and
 * endLoad, endLoad makes them the image and starts programming, and each read during programming
 * counts as a ready check. Once go is given, later reads return the image one word at a time.
 */
#include "modsim/bootloader.h"

namespace Modsim {

void BootLoader::beginLoad()
{
    m_loading.clear();
    m_state = State::Loading;
}

void BootLoader::loadWord(std::uint32_t word)
{
    if (m_state == State::Loading)
        m_loading.push_back(word & 0xFFFFFF);
}

void BootLoader::endLoad(double time)
{
    if (m_state != State::Loading)
        return;
    m_image.swap(m_loading);
    m_loading.clear();
    ++m_loadsCompleted;
    m_readyChecks = 0;
    m_loadEndTime = time;
    m_state = State::Programming;
}

bool BootLoader::withholdsGo(double time) const
{
    // For example, a load ending at 2.0 with programmingSeconds 0.5 gets no go before time 2.5,
    // and none before goFromCheck ready checks have been counted.
    return m_options.noGo || m_options.noGoAfterLoads.contains(m_loadsCompleted) ||
           m_readyChecks < m_options.goFromCheck ||
           time < m_loadEndTime + m_options.programmingSeconds;
}

BootLoader::Answer BootLoader::read(double time)
{
    switch (m_state) {
    case State::Programming:
        ++m_readyChecks;
        if (withholdsGo(time))
            return {};
        m_state = State::ReadingBack;
        m_readIndex = 0;
        return {Answer::Go};
    case State::ReadingBack: {
        if (m_readIndex >= m_image.size())
            return {};
        const std::size_t index = m_readIndex++;
        std::uint32_t word = m_image[index];
        if (m_options.corruptWordIndex && std::size_t(*m_options.corruptWordIndex) == index)
            word = (word + 1) & 0xFFFFFF;
        return {Answer::Word, word};
    }
    case State::Idle:
    case State::Loading:
        return {};
    }
    return {};
}

void BootLoader::reset()
{
    m_loading.clear();
    m_state = State::Idle;
}

} // namespace Modsim
