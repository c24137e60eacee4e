// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

#include "buildstops.h"

#include <iterator>

namespace {

constexpr int Stops[] = { SIGHUP, SIGINT, SIGQUIT, SIGTERM };

} // namespace

static_assert(std::size(Stops) == 4);

BuildStops::BuildStops()
{
    struct sigaction noting = {};
    noting.sa_handler = &BuildStops::note;
    sigfillset(&noting.sa_mask);
    noting.sa_flags = SA_RESTART;
    bool held = false;
    for (int i = 0; i < Count; ++i) {
        // A stop the program ignores stays ignored, and one it handles
        // itself (an outer build among them) is left to its handler.
        if (::sigaction(Stops[i], nullptr, &m_saved[i]) != 0 || m_saved[i].sa_handler != SIG_DFL)
            continue;
        m_held[i] = ::sigaction(Stops[i], &noting, nullptr) == 0;
        held = held || m_held[i];
    }
    if (held)
        s_stop = 0;
}

BuildStops::~BuildStops()
{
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
    s_stop = signal;
}
