// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The output on Unix: everything relative to the real folder's descriptor.
#include "outputtarget.h"

#include "earliercopy.h"
#include "fileidentity.h"
#include "filenames.h"
#include "keptattributes.h"
#include "outputplace.h"
#include "outputswap.h"
#include "bytecopy.h"
#include "unixcalls_p.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

using KeptAttributes::defaultMode;
using UnixCalls::closeAndForget;
using UnixCalls::openRetrying;
using UnixCalls::procName;

// The folder refuses a new file to this user, or to everybody (an immutable
// folder): what makes writing in place the only way left.
bool folderRefuses(int error)
{
    return error == EACCES || error == EPERM;
}

} // namespace

struct OutputTarget::Platform
{
    Platform() = default;
    Platform(const Platform &) = delete;
    Platform &operator=(const Platform &) = delete;
    ~Platform()
    {
        // Nothing that was cut short is left so by a build that ended
        // without a word.
        if (restoreEarlier())
            earlier.remove();
        discard();
    }

    int folder() const { return place.folder(); }
    const QByteArray &leaf() const { return place.leaf(); }
    bool isAppendOnly() const;
    bool renameRefused() const;
    int openTemporary();
    int openInPlace(bool exists, const struct stat &looked, const QStringList &listed,
                    bool *isListed) const;
    bool keepEarlier();
    bool restoreEarlier();
    bool copyIntoPlace();
    void discard();

    OutputPlace place;
    int fd = -1;
    QByteArray temporary; // the named temporary file, if one was made
    bool unnamed = false;
    bool exists = false;
    struct stat looked = {};
    // Written in place, a failed build could not put the earlier output
    // back.
    bool earlierLost = false;
    // The earlier output's bytes while it is written in place.
    EarlierCopy earlier;
    // The output written in place has lost its earlier bytes.
    bool cut = false;
    QString failure; // why the earlier bytes could not be kept
    bool appendOnly = false; // no name in the folder may be taken away
    QFile file;
};

bool OutputTarget::Platform::isAppendOnly() const
{
    int dir = openRetrying(folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    const bool refused =
            dir >= 0 && ::ioctl(dir, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL);
    closeAndForget(dir);
    return refused;
}

// Where no name in the folder may be taken away (an append-only folder) or
// the output is a mount of its own (a file bound over it), a new file can
// never take the output's place: a temporary file would only be left
// behind.
bool OutputTarget::Platform::renameRefused() const
{
    if (appendOnly)
        return true;
    struct statx sx = {};
    return exists
            && ::statx(folder(), leaf().constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx)
            == 0
            && (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
            && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// Unnamed where the file system allows it and a name can be given to it at
// the end (through /proc), so that a build that is killed leaves nothing.
// A named one is nobody's but this user's from the start.
int OutputTarget::Platform::openTemporary()
{
    const int unnamedFile = UnixCalls::openUnnamed(folder(), 0666);
    if (unnamedFile >= 0) {
        unnamed = true;
        return unnamedFile;
    }
    if (folderRefuses(errno))
        return -1;
    for (;;) {
        const QByteArray name = OutputSwap::temporaryName();
        const int opened = openRetrying(folder(), name.constData(),
                                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (opened >= 0) {
            temporary = name;
            if (!exists)
                ::fchmod(opened, defaultMode());
        }
        if (opened >= 0 || errno != EEXIST)
            return opened;
    }
}

// The file is taken by a descriptor that only names it and opened for
// writing only once it is known to be the regular file looked at: a pipe
// or a device put in its place meanwhile is never opened. It is opened for
// reading too where it may be, so that its bytes can be kept.
int OutputTarget::Platform::openInPlace(bool exists, const struct stat &looked,
                                        const QStringList &listed, bool *isListed) const
{
    if (!exists)
        return openRetrying(folder(), leaf().constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, defaultMode());
    int named = openRetrying(folder(), leaf().constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (named < 0)
        return -1;
    struct stat st = {};
    if (::fstat(named, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != looked.st_dev
        || st.st_ino != looked.st_ino) {
        closeAndForget(named);
        errno = 0;
        return -1;
    }
    // Nothing is opened for writing, let alone cut short, until it is
    // certain that no input is the output: reading what it writes, the
    // build would never end.
    if (FileIdentity::anyIsFile(st, FileIdentity::isLayered(named), listed)) {
        closeAndForget(named);
        *isListed = true;
        return -1;
    }
    const QByteArray proc = procName(named);
    int opened = openRetrying(AT_FDCWD, proc.constData(), O_RDWR | O_CLOEXEC);
    if (opened < 0 && (errno == EACCES || errno == EPERM))
        opened = openRetrying(AT_FDCWD, proc.constData(), O_WRONLY | O_CLOEXEC);
    if (opened < 0) {
        // Without /proc, or where its entries are closed to this process's
        // file accesses: opened without waiting, and kept only if it is
        // still the file looked at.
        opened = openRetrying(folder(), leaf().constData(),
                              O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (opened < 0 && (errno == EACCES || errno == EPERM))
            opened = openRetrying(folder(), leaf().constData(),
                                  O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (opened >= 0
            && (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != looked.st_dev
                || st.st_ino != looked.st_ino)) {
            closeAndForget(opened);
            errno = 0;
        } else if (opened >= 0) {
            ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK);
        }
    }
    const int saved = errno;
    closeAndForget(named);
    errno = saved;
    return opened;
}

// Before the output is cut short in place, its bytes are copied aside, to
// be put back if the build fails. Where that is impossible nothing is cut.
bool OutputTarget::Platform::keepEarlier()
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        failure = qt_error_string(errno);
        return false;
    }
    if (st.st_size == 0)
        return true;
    int reader = -1;
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDWR)
        reader = openRetrying(AT_FDCWD, procName(fd).constData(), O_RDONLY | O_CLOEXEC);
    bool kept = false;
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR || reader >= 0) {
        kept = earlier.keep(folder(), leaf(), reader >= 0 ? reader : fd, !appendOnly);
        failure = earlier.errorString();
    } else {
        failure = earlierUnreadable();
    }
    closeAndForget(reader);
    // The copy moved the position the output is written from.
    if (::lseek(fd, 0, SEEK_SET) != 0 && kept) {
        failure = qt_error_string(errno);
        earlier.remove();
        kept = false;
    }
    return kept;
}

// True where the output is as it was before it was cut short (or was
// never cut).
bool OutputTarget::Platform::restoreEarlier()
{
    if (!cut)
        return true;
    const bool restored = earlier.isKept()
            ? earlier.putBack(fd)
            : ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0;
    cut = !restored;
    return restored;
}

// Where the output's name could not be taken after all (a mount put over
// it, a folder made append-only since), the new bytes are copied into the
// output itself, with its earlier bytes kept until they are all there.
bool OutputTarget::Platform::copyIntoPlace()
{
    if (!temporary.isEmpty() && ::unlinkat(folder(), temporary.constData(), 0) == 0)
        temporary.clear();
    bool isListed = false;
    int out = openInPlace(true, looked, {}, &isListed);
    if (out < 0) {
        if (errno == 0)
            errno = EBUSY;
        return false;
    }
    std::swap(fd, out);
    struct stat made = {};
    appendOnly = isAppendOnly();
    if (!keepEarlier()) {
        closeAndForget(out);
        errno = 0;
        return false;
    }
    cut = true;
    const bool copied = ::fstat(out, &made) == 0 && ::ftruncate(fd, 0) == 0
            && ByteCopy::copyAll(out, fd, made.st_size) && ::ftruncate(fd, made.st_size) == 0
            && (::fdatasync(fd) == 0 || errno == EINVAL);
    const int saved = errno;
    closeAndForget(out);
    if (copied) {
        cut = false;
        earlier.remove();
    } else if (restoreEarlier()) {
        earlier.remove();
    } else {
        earlierLost = true;
    }
    errno = saved;
    return copied;
}

void OutputTarget::Platform::discard()
{
    file.close();
    closeAndForget(fd);
    if (!temporary.isEmpty()) {
        const int saved = errno;
        ::unlinkat(folder(), temporary.constData(), 0);
        errno = saved;
        temporary.clear();
    }
}

OutputTarget::OutputTarget()
    : m_platform(std::make_unique<Platform>())
{ }

OutputTarget::~OutputTarget() = default;

bool OutputTarget::makeFolder(const QString &folder)
{
    if (folder.isEmpty())
        return true;
    const QByteArray name = FileNames::systemName(folder);
    return !name.isEmpty() && OutputPlace::makeFolder(name);
}

OutputTarget::Result OutputTarget::open(const QString &folder, const QString &name,
                                        const QStringList &listed)
{
    Platform &p = *m_platform;
    const QByteArray folderName = FileNames::systemName(folder);
    const QByteArray leafName = FileNames::systemName(name);
    if ((!folder.isEmpty() && folderName.isEmpty()) || leafName.isEmpty())
        return fail(qt_error_string(EINVAL));
    if (!p.place.find(folderName, leafName))
        return fail(p.place.refusal().isEmpty() ? qt_error_string(errno) : p.place.refusal());
    const struct stat looked = p.place.looked();
    const bool exists = p.place.exists();
    if (exists && !S_ISREG(looked.st_mode))
        return fail(notRegularFile());
    if (exists && p.place.plantedByOthers())
        return fail(OutputPlace::plantedFileRefused(p.place.path()));
    m_exists = exists;
    m_device = quint64(looked.st_dev);
    m_index = quint64(looked.st_ino);
    p.looked = looked;
    p.exists = exists;

    m_resolvedPath = p.place.realPath();
    if (!m_resolvedPath.isEmpty() && listed.contains(m_resolvedPath, FileNames::caseSensitivity()))
        return Result::Listed;

    // Every name of a file with more than one sees the new bytes only if
    // they are written into it; so does a file whose owner, group or ACL
    // the new one could not be given.
    p.appendOnly = p.isAppendOnly();
    // In a shared folder, another name of the file may be anybody's: the
    // name given is replaced, never written through.
    const bool manyNames = exists && looked.st_nlink > 1;
    const bool shared = manyNames && p.place.isShared();
    bool inPlace = p.renameRefused();
    bool wanted = manyNames && !shared;
    bool carried = true;
    if (!inPlace) {
        p.fd = p.openTemporary();
        if (p.fd < 0 && folderRefuses(errno))
            inPlace = true;
        else if (p.fd >= 0 && exists)
            carried = KeptAttributes::giveTo(p.fd, p.folder(), p.leaf(), looked);
        wanted = p.fd >= 0 && (wanted || !carried);
    }
    if ((inPlace || wanted) && shared) {
        p.discard();
        return fail(OutputPlace::sharedNamesRefused(p.place.path()));
    }
    if (inPlace || wanted) {
        bool isListed = false;
        const int opened = p.openInPlace(exists, looked, listed, &isListed);
        if (isListed) {
            p.discard();
            return Result::Listed;
        }
        if (opened >= 0 || inPlace) {
            p.discard();
            p.fd = opened;
            m_inPlace = true;
        } else if (!carried) {
            // Not writable in place either: a file of the builder's own
            // would give the output away, or open it to more people.
            p.discard();
            return fail(notCarried());
        }
    }
    if (p.fd < 0)
        return fail(errno == 0 ? notRegularFile() : qt_error_string(errno));
    if (!p.file.open(p.fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                     QFileDevice::DontCloseHandle))
        return fail(p.file.errorString());

    if (m_inPlace) {
        // Asked again of the file as opened, before it is cut short.
        if (FileIdentity::anyIsOpenFile(p.file, listed)) {
            p.discard();
            return Result::Listed;
        }
        if (m_exists && !p.keepEarlier()) {
            const QString why = p.failure;
            p.discard();
            m_inPlace = false;
            return fail(why);
        }
    }
    return Result::Opened;
}

bool OutputTarget::start()
{
    Platform &p = *m_platform;
    if (!m_inPlace || !m_exists)
        return true;
    p.cut = true;
    if (::ftruncate(p.fd, 0) != 0) {
        m_error = qt_error_string(errno);
        return false;
    }
    return true;
}

QFileDevice *OutputTarget::device() const
{
    return &m_platform->file;
}

bool OutputTarget::commit()
{
    Platform &p = *m_platform;
    // The bytes are on the disk before the name says they are there.
    bool done = ::fdatasync(p.fd) == 0 || errno == EINVAL;
    if (done && !m_inPlace
        && !OutputSwap::takeName(p.fd, p.unnamed, p.exists, p.folder(), p.leaf(), p.temporary))
        done = (errno == EPERM || errno == EBUSY) && m_exists && p.copyIntoPlace();
    if (!done) {
        m_error = p.failure.isEmpty() ? qt_error_string(errno) : p.failure;
        cancel();
    } else {
        p.file.close();
        const int fd = std::exchange(p.fd, -1);
        if (::close(fd) != 0 && errno != EINTR) {
            done = false;
            m_error = qt_error_string(errno);
            p.earlierLost = m_inPlace && p.cut;
        } else {
            p.earlier.remove();
        }
        p.cut = false;
        p.discard();
    }
    if (!done && !earlierOutputKept())
        m_error += u'\n' + earlierOutputNote();
    return done;
}

void OutputTarget::cancel()
{
    Platform &p = *m_platform;
    if (p.restoreEarlier())
        p.earlier.remove();
    else
        p.earlierLost = true;
    p.discard();
}

bool OutputTarget::earlierOutputKept() const
{
    return !m_platform->earlierLost;
}

QString OutputTarget::earlierCopyPath() const
{
    return m_platform->earlier.path();
}
