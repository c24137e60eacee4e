// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// What the output writer keeps of the platform while it lives.
#ifndef OUTPUTWRITER_P_H
#define OUTPUTWRITER_P_H

#include "outputwriter.h"

#ifdef Q_OS_UNIX
#include <csignal>
#endif

// Unix: the size-limit signal is ignored for the writer's lifetime
// (outputwriter_linux.cpp), and the output is read back through a second
// descriptor after a kernel copy. Windows keeps nothing.
struct OutputWriter::Platform
{
#ifdef Q_OS_UNIX
    Platform();
    Platform(const Platform &) = delete;
    Platform &operator=(const Platform &) = delete;
    ~Platform();

    struct sigaction sizeLimitAction = {};
    // The output opened for reading, to see the bytes the kernel wrote;
    // -1 where that is not possible.
    int outputReader = -1;
    bool readerTried = false;
#endif
};

#endif // OUTPUTWRITER_P_H
