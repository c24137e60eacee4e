// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

#ifndef STOPSDEFERRED_H
#define STOPSDEFERRED_H

#include <csignal>

// While one lives, a request to stop the program (SIGHUP, SIGINT, SIGQUIT,
// SIGTERM, from any thread's view) waits: it is noted, and raised again
// with the program's own disposition when the last one ends. The written
// output holds a temporary name for a few system calls, and a stop in
// between would leave that name behind. Blocking the signals in one thread
// would not do: a signal sent to the process goes to any thread that does
// not block it. Nothing catches SIGKILL.
class StopsDeferred
{
public:
    StopsDeferred();
    ~StopsDeferred();
    StopsDeferred(const StopsDeferred &) = delete;
    StopsDeferred &operator=(const StopsDeferred &) = delete;

private:
    static void note(int signal);

    static constexpr int Count = 4;
    struct sigaction m_saved[Count] = {};
    bool m_held[Count] = {};
};

#endif // STOPSDEFERRED_H
