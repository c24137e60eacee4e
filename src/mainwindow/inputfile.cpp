#include "inputfile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace {

QString notRegularFile()
{
    return QCoreApplication::translate("MainWindow", "Not a regular file");
}

} // namespace

InputFile::~InputFile()
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

bool InputFile::open(const QString &path)
{
#ifdef Q_OS_UNIX
    // Anything but a regular file is turned away before it is opened:
    // opening a named pipe releases a writer waiting on it, and opening a
    // device can have effects of its own.
    const QByteArray name = QFile::encodeName(path);
    struct stat before = {};
    if (::stat(name.constData(), &before) != 0) {
        m_error = qt_error_string(errno);
        return false;
    }
    if (!S_ISREG(before.st_mode)) {
        m_error = notRegularFile();
        return false;
    }
    do {
        m_fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) {
        m_error = qt_error_string(errno);
        return false;
    }
    // The path may have been swapped for something else since the stat;
    // only the very file that was looked at is read.
    struct stat st = {};
    if (::fstat(m_fd, &st) != 0) {
        m_error = qt_error_string(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode) || st.st_dev != before.st_dev || st.st_ino != before.st_ino) {
        m_error = notRegularFile();
        return false;
    }
#ifndef Q_OS_LINUX
    // Linux ignores O_NONBLOCK on regular files; elsewhere reads must block.
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
#endif
    m_size = st.st_size;
    m_device = quint64(st.st_dev);
    m_inode = quint64(st.st_ino);
    m_identified = true;
    return true;
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        m_error = notRegularFile();
        return false;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_error = m_file.errorString();
        return false;
    }
    m_size = m_file.size();
    return true;
#endif
}

qint64 InputFile::read(char *data, qint64 maxSize)
{
#ifdef Q_OS_UNIX
    ssize_t n = 0;
    do {
        n = ::read(m_fd, data, size_t(maxSize));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        m_error = qt_error_string(errno);
    return n;
#else
    // QFile reads until the buffer is full or the file ends, and reports an
    // error only on a call that read nothing: the caller reads until 0 or -1.
    const qint64 n = m_file.read(data, maxSize);
    if (n < 0)
        m_error = m_file.errorString();
    return n;
#endif
}

// NOLINTNEXTLINE(readability-make-member-function-const): it moves the read position
bool InputFile::seek(qint64 offset)
{
#ifdef Q_OS_UNIX
    return ::lseek(m_fd, off_t(offset), SEEK_SET) == off_t(offset);
#else
    return m_file.seek(offset);
#endif
}
