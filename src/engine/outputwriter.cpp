// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Writing the records of a build into the output.
#include "outputwriter.h"

#include "buildstops.h"
#include "outputwriter_p.h"

#include <QCoreApplication>
#include <QFileDevice>

namespace {

constexpr char LineFeed = '\n';
constexpr char CarriageReturn = '\r';

bool endsLine(char c)
{
    return c == LineFeed || c == CarriageReturn;
}

// The path as UTF-8. A Windows name may hold half of a UTF-16 pair, which
// UTF-8 cannot: it is written as "<U+D800>", which can name no other file,
// since no Windows name holds "<" or ">". (On Unix such a path is never
// listed.)
QByteArray pathText(const QString &path)
{
    if (QtPrivate::isLatin1(path) || QStringView(path).isValidUtf16())
        return path.toUtf8();
    QString text;
    text.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c.isHighSurrogate() && i + 1 < path.size() && path.at(i + 1).isLowSurrogate()) {
            text.append(c).append(path.at(++i));
        } else if (c.isSurrogate()) {
            // Four hex digits: every surrogate is D800 to DFFF.
            text.append(QStringLiteral("<U+%1>").arg(QString::number(c.unicode(), 16).toUpper()));
        } else {
            text.append(c);
        }
    }
    return text.toUtf8();
}

QByteArray placeholder(const QString &path, const QString &description)
{
    return QByteArrayLiteral("<ERROR reading ") + pathText(path) + QByteArrayLiteral(": ")
            + description.toUtf8() + QByteArrayLiteral(">\n");
}

// The machine, not the input, failed: the record would lie about the file.
QString machineFault(const QString &path, const QString &reason)
{
    return QCoreApplication::translate("MainWindow",
                                       "The system ran out of resources while reading %1: %2")
            .arg(path, reason);
}

} // namespace

OutputWriter::OutputWriter(QFileDevice *output)
    : m_platform(std::make_unique<Platform>())
    , m_output(output)
{
    m_pending.reserve(2 * ChunkSize);
}

OutputWriter::~OutputWriter() = default;

// By identity, so that a hard link, a bind mount or another spelling of
// the output is recognised as well as its own path.
void OutputWriter::refuseInput(quint64 device, quint64 index)
{
    m_refusedDevice = device;
    m_refusedInode = index;
    m_hasRefused = true;
}

bool OutputWriter::writeRecord(const QString &path, bool withHeader)
{
    if (withHeader && !(append(pathText(path)) && append("\n\n", 2)))
        return false;

    // One input object serves every record: it keeps the last folder open.
    InputFile &input = m_input;
    if (!input.open(path)) {
        if (input.machineFault()) {
            m_error = machineFault(path, input.errorString());
            return false;
        }
        return append(placeholder(path, input.errorString())) && append(&LineFeed, 1);
    }
    if (m_hasRefused && input.isFile(m_refusedDevice, m_refusedInode)) {
        input.close();
        m_refused = true;
        return false;
    }

    Copy copy;
    const bool copied = copyInKernel(input, copy) && copyByChunks(input, copy);
    input.close();
    if (!copied)
        return false;

    if (copy.readFailed && input.machineFault()) {
        m_error = machineFault(path, copy.readError);
        return false;
    }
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
    m_outputFailed = true;
    return false;
}

bool OutputWriter::copyByChunks(InputFile &input, Copy &copy)
{
    while (!copy.readFailed) {
        // A stop is heard between chunks, however large the input.
        if (BuildStops::requested()) {
            m_error = BuildStops::stopped();
            return false;
        }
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
        // A read that came short of what was asked for, at the size the
        // open file had, has met the end: asking again would only hear so.
        if (n < ChunkSize && copy.bytes == input.size())
            break;
    }
    if (!copy.readFailed && input.stoppedAtBound()) {
        copy.readFailed = true;
        copy.readError = InputFile::boundReached();
    }
    return true;
}
