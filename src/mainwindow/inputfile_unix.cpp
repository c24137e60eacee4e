#include "inputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>

bool InputFile::open(const QString &path)
{
    // Anything but a regular file is turned away before it is opened:
    // opening a named pipe releases a writer waiting on it, and opening a
    // device can have effects of its own.
    const QByteArray name = QFile::encodeName(path);
    struct stat before = {};
    if (::stat(name.constData(), &before) != 0)
        return fail(qt_error_string(errno));
    if (!S_ISREG(before.st_mode))
        return fail(notRegularFile());
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(qt_error_string(errno));
    // From here on the QFile owns the descriptor and closes it.
    if (!m_file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        return fail(m_file.errorString());

    // The path may have been swapped for something else since the stat;
    // only the very file that was looked at is read.
    struct stat st = {};
    if (::fstat(fd, &st) != 0)
        return fail(qt_error_string(errno));
    if (!S_ISREG(st.st_mode) || st.st_dev != before.st_dev || st.st_ino != before.st_ino)
        return fail(notRegularFile());
#ifndef Q_OS_LINUX
    // Linux ignores O_NONBLOCK on regular files; elsewhere reads must block.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
#endif
    m_size = st.st_size;
    m_device = quint64(st.st_dev);
    m_inode = quint64(st.st_ino);
    m_identified = true;
    return true;
}
