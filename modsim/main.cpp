// modsim: a Holvar K series module on a pseudo-terminal, for trying the tools and
// testing them without hardware.

#include "modsim/ptyserver.h"
#include "modsim/simulatorcommandline.h"

#include <csignal>
#include <cstdio>

namespace {

// A signal handler gets only the signal number, so it reaches the server through this pointer, set
// before the handlers are installed.
Modsim::PtyServer *servedBySignals = nullptr;

// Both signals do the same thing: ask the server to stop.
void stopServing(int)
{
    if (servedBySignals)
        servedBySignals->requestStop();
}

void installStopSignals(Modsim::PtyServer &server)
{
    servedBySignals = &server;
    struct sigaction action = {};
    action.sa_handler = stopServing;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    // argv[0] is skipped; the parser sees only the arguments.
    const Modsim::CommandLine line =
        Modsim::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // Help, version and markdown are checked before the error, so each of them exits with 0 even
    // when the parser also reported an error.
    if (line.help) {
        std::fputs(Modsim::helpText().c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::puts("modsim " HOLVAR_VERSION);
        return 0;
    }
    if (line.markdown) {
        std::printf("%s\n%s", Modsim::optionTableMarkdown().c_str(),
                    Modsim::logFormatMarkdown().c_str());
        return 0;
    }
    // Status 2 is a command-line error; status 1 is a link that could not be set up.
    if (!line.error.empty()) {
        std::fprintf(stderr, "modsim: %s\n", line.error.c_str());
        return 2;
    }

    Modsim::PtyServer server;
    installStopSignals(server);
    for (const Modsim::LinkOptions &link : line.links) {
        std::string error;
        // The first link that fails ends the program.
        if (!server.addLink(link, error)) {
            std::fprintf(stderr, "modsim: %s: %s\n", link.path.c_str(), error.c_str());
            return 1;
        }
    }
    // The ready line comes only after every link exists, and it is flushed so that a process
    // reading a pipe sees it at once.
    std::fputs("modsim ready:", stdout);
    for (const Modsim::LinkOptions &link : line.links)
        std::printf(" %s", link.path.c_str());
    std::fputs("\n", stdout);
    std::fflush(stdout);

    server.run();
    return 0;
}
