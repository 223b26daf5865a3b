#pragma once

#include "modsim/moduleoptions.h"

#include <cstdint>
#include <vector>

namespace Modsim {

// The boot loader's side of an update: it takes an image word by word, programs it
// into its EEPROM, says "go" to the ready check when done, and then hands the image
// back one word per boot read.
//
// Boot reads get no answer while nothing is to be said: before any load ended since
// the last reset, during a load, during programming (until programmingSeconds have
// passed since the load end), when a fault option withholds "go", and after the last
// word of the image has been read back.
class BootLoader
{
public:
    struct Answer
    {
        enum Kind { None, Go, Word } kind = None;
        std::uint32_t word = 0;
    };

    explicit BootLoader(const ModuleOptions &options) : m_options(options) {}

    // A load begin while a load runs starts that load afresh.
    void beginLoad();
    // A word outside a load is dropped.
    void loadWord(std::uint32_t word);
    // Ends the running load (none: ignored); the image becomes the last loaded image.
    void endLoad(double time);
    // A boot read: the ready check after a load, or the next word of the read-back.
    Answer read(double time);
    // A reset ends a load, the ready wait and the read-back; the image stays programmed.
    void reset();

    const std::vector<std::uint32_t> &lastImage() const { return m_image; }
    int loadsCompleted() const { return m_loadsCompleted; }

private:
    enum class State { Idle, Loading, Programming, ReadingBack };

    bool withholdsGo(double time) const;

    const ModuleOptions &m_options;
    State m_state = State::Idle;
    std::vector<std::uint32_t> m_loading;
    std::vector<std::uint32_t> m_image;
    int m_loadsCompleted = 0;
    int m_readyChecks = 0;
    double m_loadEndTime = 0;
    std::size_t m_readIndex = 0;
};

} // namespace Modsim
