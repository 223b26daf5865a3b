#pragma once

#include "modsim/linkoptions.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Modsim {

class PtyLink;

// Serves any number of simulated devices from one thread until asked to stop. Usable
// in a program (signals call requestStop) or from a test thread.
class PtyServer
{
public:
    PtyServer();
    PtyServer(const PtyServer &) = delete;
    PtyServer &operator=(const PtyServer &) = delete;
    // Removes the links of all devices.
    ~PtyServer();

    // Creates one device with its link; false says why.
    bool addLink(const LinkOptions &options, std::string &error);

    // Serves until requestStop(); returns at once if that came first.
    void run();

    // Safe from a signal handler and from another thread.
    void requestStop();

private:
    std::vector<std::unique_ptr<PtyLink>> m_links;
    std::atomic<bool> m_stopRequested{false};
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
};

} // namespace Modsim
