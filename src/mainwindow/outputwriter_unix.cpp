#include "outputwriter.h"

#include "inputfile.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

bool OutputWriter::canIdentifyInputs()
{
    return true;
}

void OutputWriter::refuseInput(const QString &path)
{
    struct stat st = {};
    m_hasRefused = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    m_refusedDevice = quint64(st.st_dev);
    m_refusedInode = quint64(st.st_ino);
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
    if (input.size() < KernelCopyThreshold)
        return true;
    if (!flush())
        return false;
    const int out = m_output->handle();
    loff_t inOffset = 0;
    loff_t outOffset = m_output->pos();
    for (;;) {
        const ssize_t n =
                ::copy_file_range(input.handle(), &inOffset, out, &outOffset, 64 * ChunkSize, 0);
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        break;
    }
    if (inOffset == 0)
        return true;
    copy.bytes = inOffset;
    if (::pread(input.handle(), &copy.last, 1, inOffset - 1) != 1)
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
