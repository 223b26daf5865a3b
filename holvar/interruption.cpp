#include "holvar/interruption.h"

#include "link/cancellation.h"

#include <array>
#include <atomic>
#include <csignal>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace Holvar {

namespace {
// Far more runs than the COM numbers a rack can have at once.
constexpr int MostRuns = 64;

std::atomic<bool> s_requested{false};
// Slots of the runs watched; a signal handler may read lock-free atomic pointers.
std::array<std::atomic<Link::Cancellation *>, MostRuns> s_runs{};

static_assert(std::atomic<Link::Cancellation *>::is_always_lock_free);

void cancelAll()
{
    for (auto &slot : s_runs) {
        if (Link::Cancellation *run = slot.load())
            run->cancel();
    }
}

extern "C" void onSignal(int)
{
    s_requested.store(true);
    cancelAll();
}

#ifndef Q_OS_WIN
// SIGPIPE comes two ways. A write to a standard output whose reader went away (`holvar
// update ... | head -1`) raises it in this process, from this process: that write is
// dropped and the run goes on, since a module half flashed is worse than a lost line.
// Sent by another process, it asks the program to end, as SIGTERM does.
extern "C" void onPipeSignal(int, siginfo_t *info, void *)
{
    if (info && info->si_code == SI_USER && info->si_pid == getpid())
        return;
    if (info && info->si_code > 0) // the kernel's own: the write to a closed pipe
        return;
    onSignal(SIGPIPE);
}

void handle(int signal, void (*handler)(int, siginfo_t *, void *))
{
    struct sigaction action
    {
    };
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}
#endif
} // namespace

namespace Interruption {

void install()
{
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
#ifndef Q_OS_WIN
    // A closed SSH session ends the run as SIGTERM would: the module gets its final reset.
    // Started under nohup, the program was asked to outlive its terminal: it does.
    struct sigaction hangUp
    {
    };
    if (sigaction(SIGHUP, nullptr, &hangUp) != 0 || hangUp.sa_handler != SIG_IGN)
        std::signal(SIGHUP, onSignal);
    handle(SIGPIPE, onPipeSignal);
    // A signal the starting process left blocked (and perhaps pending since before the
    // program's first moment) is handled as any other.
    sigset_t endings;
    sigemptyset(&endings);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&endings, signal);
    sigprocmask(SIG_UNBLOCK, &endings, nullptr);
#endif
}

bool leaveToDefault()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
#ifndef Q_OS_WIN
    std::signal(SIGHUP, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
#endif
    return !requested();
}

bool requested()
{
    return s_requested.load();
}

void watch(Link::Cancellation &run)
{
    for (auto &slot : s_runs) {
        Link::Cancellation *empty = nullptr;
        if (slot.compare_exchange_strong(empty, &run))
            break;
    }
    if (requested())
        run.cancel();
}

void unwatch(Link::Cancellation &run)
{
    for (auto &slot : s_runs) {
        Link::Cancellation *watched = &run;
        if (slot.compare_exchange_strong(watched, nullptr))
            break;
    }
}

} // namespace Interruption

} // namespace Holvar
