#include "outputwriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#  include <cerrno>
#endif

namespace {

constexpr char LineFeed = '\n';
constexpr char CarriageReturn = '\r';

// Files at least this large are copied by the kernel where it can; below it
// the system calls cost more than the copy through our own buffer.
constexpr qint64 KernelCopyThreshold = 256 * 1024;

QString notRegularFile()
{
    return QCoreApplication::translate("MainWindow", "Not a regular file");
}

// Opens an input for reading without ever blocking: a path that has turned
// into a named pipe or a device since it was listed is refused before it is
// read. On success sizeHint receives the file's size as the open handle
// sees it.
bool openInput(const QString &path, QFile &file, qint64 &sizeHint, QString &error)
{
    sizeHint = 0;
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = qt_error_string(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISREG(st.st_mode) ? qt_error_string(errno) : notRegularFile();
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    sizeHint = st.st_size;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        error = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        error = notRegularFile();
        return false;
    }
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    sizeHint = file.size();
    return true;
#endif
}

bool endsLine(char c)
{
    return c == LineFeed || c == CarriageReturn;
}

QByteArray placeholder(const QString &path, const QString &description)
{
    return QByteArrayLiteral("<ERROR reading ") + path.toUtf8() + QByteArrayLiteral(": ")
            + description.toUtf8() + QByteArrayLiteral(">\n");
}

} // namespace

OutputWriter::OutputWriter(QFileDevice *output)
    : m_output(output)
{
    m_pending.reserve(2 * ChunkSize);
}

bool OutputWriter::writeRecord(const QString &path, bool withHeader)
{
    if (withHeader && !append(path.toUtf8() + QByteArrayLiteral("\n\n")))
        return false;

    QFile input;
    qint64 sizeHint = 0;
    QString openError;
    if (!openInput(path, input, sizeHint, openError))
        return append(placeholder(path, openError)) && append(&LineFeed, 1);

    Copy copy;
    if (!copyContents(input, sizeHint, copy))
        return false;
    input.close();

    if (copy.readFailed) {
        // Keep what was read, then mark the record on a line of its own.
        if (copy.bytes > 0 && !endsLine(copy.last) && !append(&LineFeed, 1))
            return false;
        if (!append(placeholder(path, copy.readError)))
            return false;
    } else if ((copy.bytes == 0 || !endsLine(copy.last)) && !append(&LineFeed, 1)) {
        return false;
    }
    return append(&LineFeed, 1);
}

bool OutputWriter::finish()
{
    return flush();
}

bool OutputWriter::append(const char *data, qint64 size)
{
    m_pending.append(data, size);
    return m_pending.size() < ChunkSize || flush();
}

bool OutputWriter::flush()
{
    // A short write is not yet a failure (a write cut by a size limit or a
    // signal); the next attempt either goes on or tells why it cannot.
    const char *data = m_pending.constData();
    qint64 left = m_pending.size();
    while (left > 0) {
        const qint64 written = m_output->write(data, left);
        if (written <= 0)
            return failed();
        data += written;
        left -= written;
    }
    m_pending.resize(0);
    return true;
}

bool OutputWriter::failed()
{
    m_error = m_output->errorString();
    return false;
}

bool OutputWriter::copyContents(QFile &input, qint64 sizeHint, Copy &copy)
{
    return copyInKernel(input, sizeHint, copy) && copyByChunks(input, copy);
}

// Copies as much as the kernel will copy for us. Whatever it leaves (an
// error, a file system it cannot copy on, a file that grew) is left to the
// chunked loop, which carries on from the same position and alone decides
// between the end of the file and a read error.
bool OutputWriter::copyInKernel(QFile &input, qint64 sizeHint, Copy &copy)
{
#ifdef Q_OS_LINUX
    if (sizeHint < KernelCopyThreshold)
        return true;
    if (!flush())
        return false;
    const int in = input.handle();
    const int out = m_output->handle();
    loff_t inOffset = 0;
    loff_t outOffset = m_output->pos();
    for (;;) {
        const ssize_t n = ::copy_file_range(in, &inOffset, out, &outOffset, 64 * ChunkSize, 0);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (inOffset == 0)
        return true;
    copy.bytes = inOffset;
    if (::pread(in, &copy.last, 1, inOffset - 1) != 1)
        copy.last = 0;
    // Keep Qt's idea of both positions in step with the descriptors.
    return m_output->seek(outOffset) && input.seek(inOffset) ? true : failed();
#else
    Q_UNUSED(input);
    Q_UNUSED(sizeHint);
    Q_UNUSED(copy);
    return true;
#endif
}

bool OutputWriter::copyByChunks(QFile &input, Copy &copy)
{
    for (;;) {
        const qsizetype start = m_pending.size();
        m_pending.resize(start + ChunkSize);
        const qint64 n = input.read(m_pending.data() + start, ChunkSize);
        m_pending.resize(start + qMax<qint64>(n, 0));
        if (n < 0) {
            copy.readFailed = true;
            copy.readError = input.errorString();
            return true;
        }
        if (n == 0)
            return true;
        copy.bytes += n;
        copy.last = m_pending.at(m_pending.size() - 1);
        if (m_pending.size() >= ChunkSize && !flush())
            return false;
    }
}
