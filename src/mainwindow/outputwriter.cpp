#include "outputwriter.h"

#include "inputfile.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace {

constexpr char LineFeed = '\n';
constexpr char CarriageReturn = '\r';

// Files at least this large are copied by the kernel where it can; below it
// the system calls cost more than the copy through our own buffer.
constexpr qint64 KernelCopyThreshold = Q_INT64_C(256) * 1024;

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

bool OutputWriter::canIdentifyInputs()
{
#ifdef Q_OS_UNIX
    return true;
#else
    return false;
#endif
}

void OutputWriter::refuseInput(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st = {};
    m_hasRefused = ::stat(QFile::encodeName(path).constData(), &st) == 0;
    m_refusedDevice = quint64(st.st_dev);
    m_refusedInode = quint64(st.st_ino);
#else
    Q_UNUSED(path);
#endif
}

bool OutputWriter::writeRecord(const QString &path, bool withHeader)
{
    if (withHeader && !append(path.toUtf8() + QByteArrayLiteral("\n\n")))
        return false;

    InputFile input;
    if (!input.open(path))
        return append(placeholder(path, input.errorString())) && append(&LineFeed, 1);
    if (m_hasRefused && input.isFile(m_refusedDevice, m_refusedInode)) {
        m_refused = true;
        return false;
    }

    Copy copy;
    if (!copyInKernel(input, copy) || !copyByChunks(input, copy))
        return false;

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

// Copies as much as the kernel will copy for us. Whatever it leaves (an
// error, a file system it cannot copy on, a file that grew) is left to the
// chunked loop, which carries on from the same position and alone decides
// between the end of the file and a read error.
bool OutputWriter::copyInKernel(InputFile &input, Copy &copy)
{
#ifdef Q_OS_LINUX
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
#else
    Q_UNUSED(input);
    Q_UNUSED(copy);
    return true;
#endif
}

bool OutputWriter::copyByChunks(InputFile &input, Copy &copy)
{
    while (!copy.readFailed) {
        const qsizetype start = m_pending.size();
        m_pending.resize(start + ChunkSize);
        const qint64 n = input.read(m_pending.data() + start, ChunkSize);
        m_pending.resize(start + qMax<qint64>(n, 0));
        if (n < 0) {
            copy.readFailed = true;
            copy.readError = input.errorString();
            break;
        }
        if (n == 0)
            break;
        copy.bytes += n;
        copy.last = m_pending.at(m_pending.size() - 1);
        if (m_pending.size() >= ChunkSize && !flush())
            return false;
    }
    return true;
}
