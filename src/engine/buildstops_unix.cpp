// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

#include "buildstops.h"

#include <pthread.h>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>

namespace {

constexpr int Stops[] = { SIGHUP, SIGINT, SIGQUIT, SIGTERM };

// How long a stop may wait for the build to hear it before the program ends
// as the stop's default would, and how often the watch looks.
constexpr auto HearingTime = std::chrono::seconds(2);
constexpr auto WatchInterval = std::chrono::milliseconds(100);

// The thread the build runs on: a stop that reaches another thread is sent
// on to it, so that a call it waits in is cut short.
pthread_t s_buildThread;
// Stops that came while the build ran, each counted once.
std::atomic<int> s_count { 0 };
// A stop sent on to the build thread, which it must not count again.
std::atomic<bool> s_forwarded { false };

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "used in a signal handler");

sigset_t stopSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int stop : Stops)
        sigaddset(&set, stop);
    return set;
}

// The program ends as the signal's default action ends it. Callable from a
// handler: in one (every signal held off while it runs) the signal comes
// as soon as the handler returns.
void endAsDefault(int signal)
{
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
}

} // namespace

static_assert(std::size(Stops) == 4);

// A thread that holds every stop off and looks at the ones that wait for a
// thread to take them. A thread waiting in the kernel where only a fatal
// signal can end the wait takes no signal at all, so its handler never
// runs: the stop is then seen only waiting here.
struct BuildStops::Watch
{
    void run();
    // The first stop, and how many in all, heard or still waiting.
    int stop() const;
    int count() const;

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread thread;
};

int BuildStops::Watch::stop() const
{
    if (s_stop != 0)
        return s_stop;
    sigset_t waiting;
    sigemptyset(&waiting);
    ::sigpending(&waiting);
    for (const int stop : Stops) {
        if (sigismember(&waiting, stop) == 1)
            return stop;
    }
    return 0;
}

int BuildStops::Watch::count() const
{
    sigset_t waiting;
    sigemptyset(&waiting);
    ::sigpending(&waiting);
    int count = s_count.load();
    for (const int stop : Stops)
        count += sigismember(&waiting, stop) == 1 ? 1 : 0;
    return count;
}

void BuildStops::Watch::run()
{
    std::unique_lock lock(mutex);
    std::chrono::steady_clock::time_point since;
    bool came = false;
    while (!ended.wait_for(lock, WatchInterval, [this] { return done; })) {
        const int first = stop();
        if (first == 0)
            continue;
        if (!came) {
            came = true;
            since = std::chrono::steady_clock::now();
        }
        if (count() >= 2 || std::chrono::steady_clock::now() - since >= HearingTime)
            endAsDefault(first);
    }
}

BuildStops::BuildStops()
{
    // Without SA_RESTART: a read that waits is cut short by the stop.
    struct sigaction noting = {};
    noting.sa_handler = &BuildStops::note;
    sigfillset(&noting.sa_mask);
    noting.sa_flags = 0;
    bool held = false;
    for (int i = 0; i < Count; ++i) {
        // A stop the program ignores stays ignored, and one it handles
        // itself (an outer build among them) is left to its handler.
        if (::sigaction(Stops[i], nullptr, &m_saved[i]) != 0 || m_saved[i].sa_handler != SIG_DFL)
            continue;
        m_held[i] = ::sigaction(Stops[i], &noting, nullptr) == 0;
        held = held || m_held[i];
    }
    if (!held)
        return;
    s_stop = 0;
    s_count = 0;
    s_forwarded = false;
    s_buildThread = ::pthread_self();
    // The watch starts with the stops held off, and keeps them so.
    const sigset_t stops = stopSet();
    sigset_t saved;
    ::pthread_sigmask(SIG_BLOCK, &stops, &saved);
    m_watch = std::make_unique<Watch>();
    m_watch->thread = std::thread([watch = m_watch.get()] { watch->run(); });
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

BuildStops::~BuildStops()
{
    if (m_watch) {
        {
            const std::lock_guard lock(m_watch->mutex);
            m_watch->done = true;
        }
        m_watch->ended.notify_one();
        m_watch->thread.join();
    }
    for (int i = 0; i < Count; ++i) {
        if (m_held[i])
            ::sigaction(Stops[i], &m_saved[i], nullptr);
    }
    const int came = s_stop;
    for (int i = 0; i < Count; ++i) {
        if (m_held[i] && came == Stops[i]) {
            s_stop = 0;
            ::raise(came);
        }
    }
}

void BuildStops::note(int signal)
{
    const int savedErrno = errno;
    const bool onBuildThread = ::pthread_equal(::pthread_self(), s_buildThread) != 0;
    if (onBuildThread && s_forwarded.exchange(false)) {
        errno = savedErrno;
        return;
    }
    // A second stop is not asked twice.
    if (s_count.fetch_add(1) > 0) {
        endAsDefault(signal);
        errno = savedErrno;
        return;
    }
    s_stop = signal;
    if (!onBuildThread) {
        s_forwarded = true;
        ::pthread_kill(s_buildThread, signal);
    }
    errno = savedErrno;
}
