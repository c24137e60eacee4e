// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

#include "stopsdeferred.h"

#include <atomic>
#include <iterator>

namespace {

constexpr int Stops[] = { SIGHUP, SIGINT, SIGQUIT, SIGTERM };

// The stops that came while they were deferred, a bit per signal number.
std::atomic<unsigned long> pending { 0 };

} // namespace

static_assert(std::size(Stops) == 4);

StopsDeferred::StopsDeferred()
{
    struct sigaction noting = {};
    noting.sa_handler = &StopsDeferred::note;
    sigfillset(&noting.sa_mask);
    noting.sa_flags = SA_RESTART;
    for (int i = 0; i < Count; ++i) {
        // A stop the program ignores stays ignored, and one it handles
        // itself is left to its handler.
        if (::sigaction(Stops[i], nullptr, &m_saved[i]) != 0 || m_saved[i].sa_handler != SIG_DFL)
            continue;
        m_held[i] = ::sigaction(Stops[i], &noting, nullptr) == 0;
    }
}

StopsDeferred::~StopsDeferred()
{
    for (int i = 0; i < Count; ++i) {
        if (m_held[i])
            ::sigaction(Stops[i], &m_saved[i], nullptr);
    }
    const unsigned long came = pending.exchange(0);
    for (int i = 0; i < Count; ++i) {
        if (m_held[i] && (came & (1UL << Stops[i])))
            ::raise(Stops[i]);
    }
}

void StopsDeferred::note(int signal)
{
    pending.fetch_or(1UL << signal);
}
