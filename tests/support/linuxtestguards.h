// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Guards of the Linux engine tests: a case that could write without end,
// hang, or needs a small disk.
#ifndef LINUXTESTGUARDS_H
#define LINUXTESTGUARDS_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace TestHelpers {

// A build that writes more than this has read without end (its own output,
// a file that tells no size).
class SizeLimit
{
public:
    explicit SizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~SizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }
    SizeLimit(const SizeLimit &) = delete;
    SizeLimit &operator=(const SizeLimit &) = delete;

private:
    rlimit m_saved {};
};

// A build that hangs ends the test program instead of the CI run.
class Watchdog
{
public:
    explicit Watchdog(unsigned seconds) { ::alarm(seconds); }
    ~Watchdog() { ::alarm(0); }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;
};

// A file system of its own, as small as asked, mounted where asked for as
// long as this lives; mounted() is false where no mount is allowed.
class SmallFileSystem
{
public:
    SmallFileSystem(const QString &at, qint64 bytes)
        : m_at(QFile::encodeName(at))
    {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
        m_mounted = QDir().mkpath(at)
                && ::mount("tmpfs", m_at.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_at.constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_at;
    bool m_mounted = false;
};

} // namespace TestHelpers

#endif // LINUXTESTGUARDS_H
