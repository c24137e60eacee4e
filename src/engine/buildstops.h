// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// A request to stop the program, taken as a cancel of the build under way.
#ifndef BUILDSTOPS_H
#define BUILDSTOPS_H

#include <QString>
#include <QtGlobal>

#include <csignal>
#include <memory>

// While one lives, a request to stop the program only notes that it came
// (Unix: SIGHUP, SIGINT, SIGQUIT, SIGTERM; Windows: the end of the session,
// a logoff or a shutdown, and a console's Ctrl+C, Ctrl+Break or close);
// the build sees requested() between inputs and between chunks, and ends
// as a failed build ends (the earlier output kept or put back, nothing of
// its own left). Unix: when the last one ends, the stop is raised again
// with the program's own disposition, so the program ends as the stop
// asked, with its usual status; a stop the program ignores or handles
// itself is left alone. The stop cuts short a system call that waits
// (the handler restarts none), and the read that was cut looks at it.
// Where the kernel will not let a caught signal end a wait (a network or
// FUSE file system whose server is gone), or a second stop comes, the
// program ends after two seconds, or at once, as the stop's own default
// would end it: while inputs are read the earlier output is not touched
// (a new file is written), so it survives as it survives any other end.
// Windows: the system asks on a thread of its own (the console's handler,
// a hidden window that hears the session end), which waits until the
// build has ended, as long as the system gives it, before the program is
// let go.
class BuildStops
{
public:
    BuildStops();
    ~BuildStops();
    BuildStops(const BuildStops &) = delete;
    BuildStops &operator=(const BuildStops &) = delete;

    static bool requested() { return s_stop != 0; }
    // Notes a stop as the system's own would; code is what it was (a
    // signal on Unix), never 0.
    static void requestStop(std::sig_atomic_t code) { s_stop = code; }
    // What a build ended by a stop says.
    static QString stopped();

private:
    inline static volatile std::sig_atomic_t s_stop = 0;
#ifdef Q_OS_UNIX
    static void note(int signal);

    static constexpr int Count = 4;
    struct sigaction m_saved[Count] = {};
    bool m_held[Count] = {};
    struct Watch;
    std::unique_ptr<Watch> m_watch;
#else
    struct Session;
    std::unique_ptr<Session> m_session;
#endif
};

#endif // BUILDSTOPS_H
