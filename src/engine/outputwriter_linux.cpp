// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// What the output writer asks of Unix: identity and the kernel copy.
#include "outputwriter.h"
#include "buildstops.h"
#include "outputwriter_p.h"

#include <QFileDevice>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

OutputWriter::Platform::Platform()
{
    // A write past a file size limit raises SIGXFSZ, which would end the
    // program mid-build and leave the temporary file behind; ignored, the
    // write fails with EFBIG and the build reports it.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &sizeLimitAction);
}

OutputWriter::Platform::~Platform()
{
    sigaction(SIGXFSZ, &sizeLimitAction, nullptr);
    if (outputReader >= 0)
        ::close(outputReader);
}

#ifdef Q_OS_LINUX
// Copies as much as the kernel will copy for us. Whatever it leaves (an
// error, a file system it cannot copy on, a file that grew) is left to the
// chunked loop, which carries on from the same position and alone decides
// between the end of the file and a read error.
bool OutputWriter::copyInKernel(InputFile &input, Copy &copy)
{
    // Below this size the system calls cost more than the copy through our
    // own buffer.
    constexpr qint64 KernelCopyThreshold = Q_INT64_C(256) * 1024;
    if (input.size() < KernelCopyThreshold || !input.tellsItsSize())
        return true;
    // The line-ending decision needs the last byte the kernel wrote, which
    // only the output can tell: the input may have been cut or rewritten
    // in the meantime. Where the output cannot be read, the bytes go
    // through our own buffer instead.
    const int out = m_output->handle();
    if (!m_platform->readerTried) {
        m_platform->readerTried = true;
        char name[40] = {};
        std::snprintf(name, sizeof name, "/proc/self/fd/%d", out);
        m_platform->outputReader = ::open(name, O_RDONLY | O_CLOEXEC);
    }
    if (m_platform->outputReader < 0)
        return true;
    if (!flush())
        return false;
    loff_t inOffset = 0;
    loff_t outOffset = m_output->pos();
    // No further than the size the input had when it was opened.
    while (inOffset < input.size()) {
        const ssize_t n =
                ::copy_file_range(input.handle(), &inOffset, out, &outOffset,
                                  size_t(qMin(64 * ChunkSize, input.size() - inOffset)), 0);
        // A stop is heard between chunks; the chunked loop that goes on
        // from here ends the copy.
        if ((n > 0 || (n < 0 && errno == EINTR)) && !BuildStops::requested())
            continue;
        break;
    }
    if (inOffset == 0)
        return true;
    copy.bytes = inOffset;
    if (::pread(m_platform->outputReader, &copy.last, 1, outOffset - 1) != 1)
        copy.last = 0;
    // Keep Qt's idea of the output position, and the input's, in step.
    if (!m_output->seek(outOffset))
        return failed();
    if (!input.seek(inOffset)) {
        copy.readFailed = true;
        copy.readError = qt_error_string(errno);
    }
    return true;
}
#else
bool OutputWriter::copyInKernel(InputFile &, Copy &)
{
    return true;
}
#endif
