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
#include "outputlock.h"
#include "outputplan.h"
#include "privatefolder.h"
#include "buildstops.h"
#include "outputswap.h"
#include "bytecopy.h"
#include "unixcalls_p.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>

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

// What is known of the output once it has been looked at, before the plan.
struct Findings
{
    OutputPlan::Facts facts;
    int inPlace = -1; // the output, open for writing, where it was asked
    QString refusal; // why the folder or the output takes no bytes
    bool listed = false; // one of the listed paths is the output
    QString failed; // a fault that ends the build before any plan
};

// The output opened to be written in place, or why it could not be.
struct InPlaceOpening
{
    int fd = -1;
    bool listed = false; // one of the listed paths is the output
    QString why;
};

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
    InPlaceOpening openInPlace(bool exists, const struct stat &looked,
                               const QStringList &listed) const;
    Findings findFacts(const QStringList &listed);
    int openScratch(QString *why) const;
    bool keepEarlier();
    bool restoreEarlier();
    bool copyIn();
    bool copyIntoPlace();
    void discard();

    OutputPlace place;
    int fd = -1; // the new bytes
    int output = -1; // the output itself, where it is written in place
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
InPlaceOpening OutputTarget::Platform::openInPlace(bool exists, const struct stat &looked,
                                                   const QStringList &listed) const
{
    InPlaceOpening result;
    const auto failed = [&result](const QString &why) {
        closeAndForget(result.fd);
        result.why = why;
        return std::move(result);
    };
    if (!exists) {
        result.fd =
                openRetrying(folder(), leaf().constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, defaultMode());
        return result.fd >= 0 ? std::move(result) : failed(qt_error_string(errno));
    }
    int named = openRetrying(folder(), leaf().constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (named < 0)
        return failed(qt_error_string(errno));
    const auto isLooked = [&looked](int fd) {
        struct stat st = {};
        return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == looked.st_dev
                && st.st_ino == looked.st_ino;
    };
    const auto letGo = qScopeGuard([&named] { closeAndForget(named); });
    if (!isLooked(named))
        return failed(notRegularFile());
    // Nothing is opened for writing, let alone cut short, until it is
    // certain that no input is the output: reading what it writes, the
    // build would never end.
    if (FileIdentity::anyIsFile(named, listed)) {
        result.listed = true;
        return result;
    }
    const QByteArray proc = procName(named);
    result.fd = openRetrying(AT_FDCWD, proc.constData(), O_RDWR | O_CLOEXEC);
    if (result.fd < 0 && (errno == EACCES || errno == EPERM))
        result.fd = openRetrying(AT_FDCWD, proc.constData(), O_WRONLY | O_CLOEXEC);
    if (result.fd >= 0)
        return result;
    // Without /proc, or where its entries are closed to this process's file
    // accesses: opened without waiting, and kept only if it is still the
    // file looked at.
    result.fd = openRetrying(folder(), leaf().constData(),
                             O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (result.fd < 0 && (errno == EACCES || errno == EPERM))
        result.fd = openRetrying(folder(), leaf().constData(),
                                 O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (result.fd < 0)
        return failed(qt_error_string(errno));
    if (!isLooked(result.fd))
        return failed(notRegularFile());
    ::fcntl(result.fd, F_SETFL, ::fcntl(result.fd, F_GETFL) & ~O_NONBLOCK);
    return result;
}

// Before the output is cut short in place, its bytes are copied aside, to
// be put back if the build fails. Where that is impossible nothing is cut.
bool OutputTarget::Platform::keepEarlier()
{
    struct stat st = {};
    if (::fstat(output, &st) != 0) {
        failure = qt_error_string(errno);
        return false;
    }
    if (st.st_size == 0)
        return true;
    int reader = -1;
    if ((::fcntl(output, F_GETFL) & O_ACCMODE) != O_RDWR)
        reader = openRetrying(AT_FDCWD, procName(output).constData(), O_RDONLY | O_CLOEXEC);
    bool kept = false;
    if ((::fcntl(output, F_GETFL) & O_ACCMODE) == O_RDWR || reader >= 0) {
        kept = earlier.keep(folder(), leaf(), reader >= 0 ? reader : output, !appendOnly);
        failure = earlier.errorString();
    } else {
        failure = earlierUnreadable();
    }
    closeAndForget(reader);
    return kept;
}

// True where the output is as it was before it was cut short (or was
// never cut).
bool OutputTarget::Platform::restoreEarlier()
{
    if (!cut)
        return true;
    const bool restored = earlier.isKept() ? earlier.putBack(output) : ::ftruncate(output, 0) == 0;
    cut = !restored;
    return restored;
}

// Every name of a file with more than one sees the new bytes only if they
// are written into it; so does a file whose owner, group or ACL the new one
// could not be given. A new file is made beside the output where the folder
// takes one (and given what the output is), and the output is opened for
// writing only where the plan may need it.
Findings OutputTarget::Platform::findFacts(const QStringList &listed)
{
    Findings found;
    OutputPlan::Facts &facts = found.facts;
    facts.exists = exists;
    facts.manyNames = exists && looked.st_nlink > 1;
    facts.sharedFolder = facts.manyNames && place.isShared();
    facts.nameTakesNewFile = !renameRefused();
    if (facts.nameTakesNewFile) {
        fd = openTemporary();
        if (fd < 0 && !folderRefuses(errno)) {
            found.failed = qt_error_string(errno);
            return found;
        }
        facts.folderTakesNewFile = fd >= 0;
        if (fd < 0)
            found.refusal = qt_error_string(errno);
        if (fd >= 0 && exists) {
            const KeptAttributes::Given given =
                    KeptAttributes::giveTo(fd, folder(), leaf(), looked);
            if (given.error != 0) {
                discard();
                found.failed = qt_error_string(given.error);
                return found;
            }
            facts.carried = given.carried;
        }
    }
    if (OutputPlan::needsInPlace(facts)) {
        const InPlaceOpening opening = openInPlace(exists, looked, listed);
        if (opening.listed) {
            discard();
            found.listed = true;
            return found;
        }
        found.inPlace = opening.fd;
        facts.writableInPlace = opening.fd >= 0;
        if (opening.fd < 0)
            found.refusal = opening.why;
    }
    return found;
}

// The new bytes of an output written in place wait in a file nobody else
// can reach: beside the output where its folder takes one (so that they go
// in by a shared extent where the file system has them), else in the
// user's own folder; unnamed, or named only until the name is removed
// again, so that nothing is left however the build ends.
int OutputTarget::Platform::openScratch(QString *why) const
{
    int made = openRetrying(folder(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (made >= 0)
        return made;
    int own = PrivateFolder::open(why);
    if (own < 0)
        return -1;
    const auto letGo = qScopeGuard([&own] { closeAndForget(own); });
    made = openRetrying(own, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    while (made < 0 && errno != EACCES && errno != EPERM && errno != ENOSPC) {
        const QByteArray name = OutputSwap::temporaryName();
        made = openRetrying(own, name.constData(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (made >= 0)
            ::unlinkat(own, name.constData(), 0);
        else if (errno != EEXIST)
            break;
    }
    if (made < 0)
        *why = qt_error_string(errno);
    return made;
}

// The output is touched here alone, once every input has been read: locked
// against other builds, its earlier bytes copied aside, cut short, and the
// new bytes copied in. A stop asked for by then is left until the copy is
// in: putting the earlier bytes back would take as long.
bool OutputTarget::Platform::copyIn()
{
    if (BuildStops::requested()) {
        failure = BuildStops::stopped();
        return false;
    }
    if (!OutputLock::take(output, &failure))
        return false;
    appendOnly = isAppendOnly();
    if (!keepEarlier())
        return false;
    struct stat made = {};
    cut = true;
    const bool copied = ::fstat(fd, &made) == 0 && ::ftruncate(output, 0) == 0
            && ByteCopy::copyAll(fd, output, made.st_size) && ::ftruncate(output, made.st_size) == 0
            && (::fdatasync(output) == 0 || errno == EINVAL);
    if (!copied)
        failure = qt_error_string(errno);
    if (copied) {
        cut = false;
        earlier.remove();
    } else if (restoreEarlier()) {
        earlier.remove();
    } else {
        earlierLost = true;
    }
    return copied;
}

// Where the output's name could not be taken after all (a mount put over
// it, a folder made append-only since), the new bytes are copied into the
// output itself.
bool OutputTarget::Platform::copyIntoPlace()
{
    if (!temporary.isEmpty() && ::unlinkat(folder(), temporary.constData(), 0) == 0)
        temporary.clear();
    InPlaceOpening opening = openInPlace(true, looked, {});
    output = opening.fd;
    if (output < 0) {
        failure = opening.why;
        return false;
    }
    return copyIn();
}

void OutputTarget::Platform::discard()
{
    file.close();
    closeAndForget(fd);
    closeAndForget(output);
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

    p.appendOnly = p.isAppendOnly();
    Findings found = p.findFacts(listed);
    if (!found.failed.isEmpty())
        return fail(found.failed);
    if (found.listed)
        return Result::Listed;
    const OutputPlan::Facts &facts = found.facts;
    int inPlace = found.inPlace;
    const QString &refusal = found.refusal;
    const OutputPlan::Plan plan = OutputPlan::decide(facts);
    if (plan.way != OutputPlan::Way::Replace)
        p.discard();
    switch (plan.reason) {
    case OutputPlan::Reason::SharedNames:
        closeAndForget(inPlace);
        return fail(OutputPlace::sharedNamesRefused(p.place.path()));
    case OutputPlan::Reason::NotCarried:
        return fail(notCarried());
    case OutputPlan::Reason::NoNewFile:
        return fail(refusal);
    case OutputPlan::Reason::None:
        break;
    }
    if (plan.way == OutputPlan::Way::InPlace) {
        p.output = inPlace;
        m_inPlace = true;
        QString why;
        p.fd = p.openScratch(&why);
        if (p.fd < 0) {
            p.discard();
            return fail(why);
        }
    } else {
        closeAndForget(inPlace);
    }
    if (!p.file.open(p.fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                     QFileDevice::DontCloseHandle))
        return fail(p.file.errorString());

    // Asked again of the file as opened.
    if (m_inPlace && FileIdentity::anyIsFile(p.output, listed)) {
        p.discard();
        return Result::Listed;
    }
    return Result::Opened;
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
    if (done && m_inPlace)
        done = p.copyIn();
    else if (done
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
