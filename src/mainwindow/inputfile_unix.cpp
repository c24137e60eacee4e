#include "inputfile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

struct InputFile::Handle
{
    ~Handle()
    {
        if (fd >= 0)
            ::close(fd);
    }

    int fd = -1;
};

InputFile::InputFile()
    : m_handle(std::make_unique<Handle>())
{ }

InputFile::~InputFile() = default;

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
    int &fd = m_handle->fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(qt_error_string(errno));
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

qint64 InputFile::read(char *data, qint64 maxSize)
{
    ssize_t n = 0;
    do {
        n = ::read(m_handle->fd, data, size_t(maxSize));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        m_error = qt_error_string(errno);
    return n;
}

// NOLINTNEXTLINE(readability-make-member-function-const): it moves the read position
bool InputFile::seek(qint64 offset)
{
    return ::lseek(m_handle->fd, off_t(offset), SEEK_SET) == off_t(offset);
}

int InputFile::handle() const
{
    return m_handle->fd;
}
