// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// A request to stop the program, taken as a cancel of the build under way.
#ifndef BUILDSTOPS_H
#define BUILDSTOPS_H

#include <QString>
#include <QtGlobal>

#include <csignal>

// While one lives, a request to stop the program (Unix: SIGHUP, SIGINT,
// SIGQUIT, SIGTERM) only notes that it came; the build sees requested()
// between inputs and between chunks, and ends as a failed build ends (the
// earlier output kept or put back, nothing of its own left). When the last
// one ends, the stop is raised again with the program's own disposition, so
// the program ends as the stop asked, with its usual status. A stop the
// program ignores or handles itself is left alone. The handler does
// nothing but set a flag: nothing else may be done safely inside it.
class BuildStops
{
public:
    BuildStops();
    ~BuildStops();
    BuildStops(const BuildStops &) = delete;
    BuildStops &operator=(const BuildStops &) = delete;

    static bool requested() { return s_stop != 0; }
    // What a build ended by a stop says.
    static QString stopped();

private:
    inline static volatile std::sig_atomic_t s_stop = 0;
#ifdef Q_OS_UNIX
    static void note(int signal);

    static constexpr int Count = 4;
    struct sigaction m_saved[Count] = {};
    bool m_held[Count] = {};
#endif
};

#ifndef Q_OS_UNIX
inline BuildStops::BuildStops() = default;
inline BuildStops::~BuildStops() = default;
#endif

#endif // BUILDSTOPS_H
