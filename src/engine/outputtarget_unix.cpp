// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The output on Unix: everything relative to the real folder's descriptor.
#include "outputtarget.h"

#include "earliercopy.h"
#include "fileidentity.h"
#include "filenames.h"
#include "stopsdeferred.h"
#include "unixcalls_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace {

// As many links as the system itself follows before it gives up.
constexpr int MaxLinks = 40;

using UnixCalls::closeAndForget;
using UnixCalls::openRetrying;
using UnixCalls::pathIn;
using UnixCalls::procName;
using UnixCalls::readLink;

// A name nobody else picks: the temporary file's own, or the name an
// unnamed one gets for the moment before it takes the output's place.
QByteArray temporaryName()
{
    return QByteArrayLiteral(".tessaro-")
            + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// The user and group the system checks this process's file accesses as.
uid_t fileUser()
{
    return uid_t(::setfsuid(uid_t(-1)));
}

// The kernel's rule for folders everybody may write to and nobody may
// clean up after others (sticky, like /tmp): a file or link there that
// belongs neither to this user nor to the folder's owner was put there by
// somebody else, who must not decide what is written where. Applied
// whether or not the machine has the rule on.
bool plantedByOthers(int folder, const struct stat &st)
{
    struct stat dir = {};
    if (::fstat(folder, &dir) != 0)
        return true;
    if ((dir.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return false;
    const uid_t user = fileUser();
    return st.st_uid != user && st.st_uid != dir.st_uid;
}

// Anyone may give a file another name in such a folder (where the machine
// lets them link what they do not own): what is written through that name
// goes into a file nobody named.
bool inSharedFolder(int folder)
{
    struct stat dir = {};
    return ::fstat(folder, &dir) != 0
            || (dir.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

QString sharedNamesRefused(const QString &path)
{
    return QCoreApplication::translate(
                   "MainWindow",
                   "%1 has more than one name and is in a shared folder, where it can only be "
                   "written in place, so it is not written over.")
            .arg(path);
}

// A link of /proc (a process's open file, its folders) leads where the
// kernel keeps it, not where its text says.
bool inProc(int folder)
{
    constexpr decltype(statfs::f_type) ProcMagic = 0x9fa0;
    struct statfs fs = {};
    return ::fstatfs(folder, &fs) == 0 && fs.f_type == ProcMagic;
}

QString sharedLinkRefused(const QString &path)
{
    return QCoreApplication::translate(
                   "MainWindow",
                   "%1 is a link that another user made in a shared folder, so it is not "
                   "followed.")
            .arg(path);
}

QString sharedFileRefused(const QString &path)
{
    return QCoreApplication::translate(
                   "MainWindow",
                   "%1 belongs to another user and is in a shared folder, so it is not "
                   "written over.")
            .arg(path);
}

QString processLinkRefused(const QString &path)
{
    return QCoreApplication::translate(
                   "MainWindow",
                   "%1 is a link to a file a program holds open, so it is not followed.")
            .arg(path);
}

// What a file made by this process gets where nothing else decides.
mode_t defaultMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return 0666 & ~mode_t(mask);
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// Every byte of from into to, from the start of both: in the kernel where
// it can (a shared extent where the file system has them), else through a
// buffer.
bool copyAll(int from, int to)
{
    loff_t in = 0;
    loff_t out = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(1) << 30, 0);
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
    }
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP
        && errno != EBADF)
        return false;
    QByteArray buffer(qsizetype(1024) * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::pread(from, buffer.data(), size_t(buffer.size()), in);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, buffer.constData() + done, size_t(n - done), out);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
            out += w;
        }
        in += n;
    }
}

// The extended attributes of the earlier output, through a descriptor that
// only names it: by its /proc entry.
struct AttributeSource
{
    QByteArray path;

    // False where they cannot be told; none where the file system has none.
    bool names(QByteArray *list) const
    {
        for (ssize_t size = 1024;; size *= 2) {
            list->resize(size);
            const ssize_t n = ::listxattr(path.constData(), list->data(), size_t(size));
            if (n >= 0) {
                list->resize(n);
                return true;
            }
            if (errno == ENOTSUP) {
                list->clear();
                return true;
            }
            if (errno != ERANGE)
                return false;
        }
    }
    bool value(const char *name, QByteArray *out) const
    {
        for (ssize_t size = 256;; size *= 2) {
            out->resize(size);
            const ssize_t n = ::getxattr(path.constData(), name, out->data(), size_t(size));
            if (n >= 0) {
                out->resize(n);
                return true;
            }
            if (errno != ERANGE)
                return false;
        }
    }
};

constexpr char AccessAcl[] = "system.posix_acl_access";

// A file capability is a set-user-ID bit in all but name, never carried.
bool carried(const char *name)
{
    return qstrcmp(name, "security.capability") != 0;
}

// The folder refuses a new file to this user, or to everybody (an immutable
// folder): what makes writing in place the only way left.
bool folderRefuses(int error)
{
    return error == EACCES || error == EPERM;
}

bool isFolder(const char *name)
{
    struct stat st = {};
    return ::stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

// The path is handed to the system as it is, never cleaned as text first:
// "link/../new" makes "new" beside where the link leads.
bool makeFolderAt(QByteArray name)
{
    while (name.size() > 1 && name.endsWith('/'))
        name.chop(1);
    if (isFolder(name.constData()))
        return true;
    if (::mkdir(name.constData(), 0777) == 0)
        return true;
    if (errno == EEXIST)
        return isFolder(name.constData());
    const qsizetype slash = name.lastIndexOf('/');
    if (errno != ENOENT || slash <= 0 || !makeFolderAt(name.first(slash)))
        return false;
    return ::mkdir(name.constData(), 0777) == 0 || (errno == EEXIST && isFolder(name.constData()));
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
        closeAndForget(folder);
    }

    int openFolder(int start, const QByteArray &path, int *links);
    bool resolve(const QByteArray &folderName, const QByteArray &name, struct stat *st,
                 bool *exists);
    bool isAppendOnly() const;
    bool renameRefused() const;
    int openTemporary();
    bool carryOver(const struct stat &looked) const;
    int openInPlace(bool exists, const struct stat &looked, const QStringList &listed,
                    bool *isListed) const;
    bool keepEarlier();
    bool restoreEarlier();
    bool publish();
    bool copyIntoPlace();
    void discard();

    int folder = -1; // the real folder the output is in
    QByteArray leaf; // the output's name in it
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
    QString refusal; // why resolve() would not follow the name
};

namespace {

int openRoot()
{
    return openRetrying(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int sameFolder(int folder)
{
    return folder == AT_FDCWD ? openRetrying(AT_FDCWD, ".", O_PATH | O_DIRECTORY | O_CLOEXEC)
                              : ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
}

} // namespace

// Opens the folder path leads to from start, name by name as the kernel
// walks it, so that the rule for shared folders is applied to every link on
// the way, whatever the machine's settings: a folder link another user put
// in /tmp is refused as a file link there is. ".." is the parent of the
// folder reached, as for the kernel. Links of /proc are left to the kernel,
// which alone knows where they lead.
int OutputTarget::Platform::openFolder(int start, const QByteArray &path, int *links)
{
    QList<QByteArray> left = path.split('/');
    int at = path.startsWith('/') ? openRoot() : sameFolder(start);
    while (at >= 0 && !left.isEmpty()) {
        const QByteArray name = left.takeFirst();
        if (name.isEmpty() || name == ".")
            continue;
        struct stat st = {};
        int next = -1;
        if (name == ".." || ::fstatat(at, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISLNK(st.st_mode)) {
            next = openRetrying(at, name.constData(),
                                O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        } else if (++*links > MaxLinks) {
            errno = ELOOP;
        } else if (inProc(at)) {
            next = openRetrying(at, name.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        } else if (plantedByOthers(at, st)) {
            refusal = sharedLinkRefused(pathIn(at, name));
            errno = EACCES;
        } else if (const QByteArray target = readLink(at, name.constData()); !target.isEmpty()) {
            left = target.split('/') + left;
            next = target.startsWith('/') ? openRoot() : sameFolder(at);
        }
        const int saved = errno;
        closeAndForget(at);
        at = next;
        errno = saved;
    }
    return at;
}

// Follows the name as the system does: a link's target is looked up from the
// folder the link is in, component by component, so ".." after a link leads
// to the parent of where the link leads, not of the link.
bool OutputTarget::Platform::resolve(const QByteArray &folderName, const QByteArray &name,
                                     struct stat *st, bool *exists)
{
    int links = 0;
    folder = openFolder(AT_FDCWD, folderName, &links);
    if (folder < 0)
        return false;
    leaf = name;
    for (;; ++links) {
        if (::fstatat(folder, leaf.constData(), st, AT_SYMLINK_NOFOLLOW) != 0) {
            *exists = false;
            return errno == ENOENT;
        }
        *exists = true;
        if (!S_ISLNK(st->st_mode))
            return true;
        if (links >= MaxLinks) {
            errno = ELOOP;
            return false;
        }
        if (inProc(folder)) {
            refusal = processLinkRefused(pathIn(folder, leaf));
            return false;
        }
        if (plantedByOthers(folder, *st)) {
            refusal = sharedLinkRefused(pathIn(folder, leaf));
            return false;
        }
        const QByteArray target = readLink(folder, leaf.constData());
        if (target.isEmpty())
            return false;
        const qsizetype slash = target.lastIndexOf('/');
        if (slash < 0) {
            leaf = target;
            continue;
        }
        const QByteArray parent = target.first(slash == 0 ? 1 : slash);
        const int next = openFolder(folder, parent, &links);
        if (next < 0)
            return false;
        closeAndForget(folder);
        folder = next;
        // A target ending in a separator names a folder.
        leaf = slash + 1 == target.size() ? QByteArrayLiteral(".") : target.mid(slash + 1);
    }
}

bool OutputTarget::Platform::isAppendOnly() const
{
    int dir = openRetrying(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
            && ::statx(folder, leaf.constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0
            && (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
            && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// Unnamed where the file system allows it and a name can be given to it at
// the end (through /proc), so that a build that is killed leaves nothing.
// A named one is nobody's but this user's from the start.
int OutputTarget::Platform::openTemporary()
{
    if (::access("/proc/self/fd", X_OK) == 0) {
        int opened = openRetrying(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (opened < 0 && folderRefuses(errno))
            return -1;
        // A process whose file accesses run as another user may not go
        // through its own /proc entries: the file could then never be named.
        int probe = opened >= 0
                ? openRetrying(AT_FDCWD, procName(opened).constData(), O_PATH | O_CLOEXEC)
                : -1;
        if (probe >= 0) {
            closeAndForget(probe);
            unnamed = true;
            return opened;
        }
        closeAndForget(opened);
    }
    for (;;) {
        const QByteArray name = temporaryName();
        const int opened = openRetrying(folder, name.constData(),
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

// The new file becomes what the earlier output was: its owner and group,
// its permissions without set-ID and sticky bits, its ACL and extended
// attributes. False where the owner, the group or the ACL cannot be
// carried over (the builder may not give them away, or the earlier
// output cannot be read for them).
bool OutputTarget::Platform::carryOver(const struct stat &looked) const
{
    struct stat made = {};
    if (::fstat(fd, &made) != 0)
        return false;
    if ((made.st_uid != looked.st_uid || made.st_gid != looked.st_gid)
        && ::fchown(fd, looked.st_uid, looked.st_gid) != 0)
        return false;
    if (::fchmod(fd, looked.st_mode & 0777) != 0)
        return false;

    int named = openRetrying(folder, leaf.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st = {};
    const bool same = named >= 0 && ::fstat(named, &st) == 0 && st.st_dev == looked.st_dev
            && st.st_ino == looked.st_ino;
    const AttributeSource source { procName(named) };
    QByteArray names;
    const bool listed = same && source.names(&names);
    bool done = listed;
    bool hadAcl = false;
    QByteArray value;
    for (qsizetype at = 0; done && at < names.size();) {
        const char *name = names.constData() + at;
        at += qstrlen(name) + 1;
        const bool acl = qstrcmp(name, AccessAcl) == 0;
        hadAcl = hadAcl || acl;
        if (!carried(name))
            continue;
        const bool set = source.value(name, &value)
                && ::fsetxattr(fd, name, value.constData(), size_t(value.size()), 0) == 0;
        // Other attributes are kept where the file system and the
        // builder's rights take them; the ACL decides who may read.
        if (acl && !set)
            done = false;
    }
    // An ACL the folder gave the new file by default is not the earlier
    // output's.
    if (done && !hadAcl)
        ::fremovexattr(fd, AccessAcl);
    closeAndForget(named);
    return done;
}

// The file is taken by a descriptor that only names it and opened for
// writing only once it is known to be the regular file looked at: a pipe
// or a device put in its place meanwhile is never opened. It is opened for
// reading too where it may be, so that its bytes can be kept.
int OutputTarget::Platform::openInPlace(bool exists, const struct stat &looked,
                                        const QStringList &listed, bool *isListed) const
{
    if (!exists)
        return openRetrying(folder, leaf.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, defaultMode());
    int named = openRetrying(folder, leaf.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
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
        opened = openRetrying(folder, leaf.constData(),
                              O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (opened < 0 && (errno == EACCES || errno == EPERM))
            opened = openRetrying(folder, leaf.constData(),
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
        kept = earlier.keep(folder, leaf, reader >= 0 ? reader : fd, !appendOnly);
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
    const bool restored = earlier.isKept() ? earlier.putBack(fd)
                                           : ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0;
    cut = !restored;
    return restored;
}

// The written file takes the output's name in one step. A new output is
// given its name directly, so that nothing else ever has one; one that
// replaces an output has a temporary name for two system calls, and a stop
// asked for in between waits until the name is gone.
bool OutputTarget::Platform::publish()
{
    const QByteArray source = unnamed ? procName(fd) : QByteArray();
    if (unnamed && !exists
        && ::linkat(AT_FDCWD, source.constData(), folder, leaf.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    const StopsDeferred stops;
    while (unnamed && temporary.isEmpty()) {
        const QByteArray name = temporaryName();
        if (::linkat(AT_FDCWD, source.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW)
            == 0)
            temporary = name;
        else if (errno != EEXIST)
            return false;
    }
    if (::renameat(folder, temporary.constData(), folder, leaf.constData()) != 0) {
        // The unnamed file is still there through its descriptor.
        if (unnamed) {
            const int saved = errno;
            if (::unlinkat(folder, temporary.constData(), 0) == 0)
                temporary.clear();
            errno = saved;
        }
        return false;
    }
    temporary.clear();
    return true;
}

// Where the output's name could not be taken after all (a mount put over
// it, a folder made append-only since), the new bytes are copied into the
// output itself, with its earlier bytes kept until they are all there.
bool OutputTarget::Platform::copyIntoPlace()
{
    if (!temporary.isEmpty() && ::unlinkat(folder, temporary.constData(), 0) == 0)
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
    const bool copied = ::fstat(out, &made) == 0 && ::ftruncate(fd, 0) == 0 && copyAll(out, fd)
            && ::ftruncate(fd, made.st_size) == 0 && (::fdatasync(fd) == 0 || errno == EINVAL);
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
        ::unlinkat(folder, temporary.constData(), 0);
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
    if (name.isEmpty())
        return false;
    // A folder that is there, or a link on the way that is refused, is left
    // to open() to follow or to name.
    Platform walk;
    int links = 0;
    const int found = walk.openFolder(AT_FDCWD, name, &links);
    walk.folder = found; // closed with walk
    return found >= 0 || !walk.refusal.isEmpty() || makeFolderAt(name);
}

OutputTarget::Result OutputTarget::open(const QString &folder, const QString &name,
                                        const QStringList &listed)
{
    Platform &p = *m_platform;
    const QByteArray folderName = FileNames::systemName(folder);
    const QByteArray leafName = FileNames::systemName(name);
    if ((!folder.isEmpty() && folderName.isEmpty()) || leafName.isEmpty())
        return fail(qt_error_string(EINVAL));
    struct stat looked = {};
    bool exists = false;
    if (!p.resolve(folderName, leafName, &looked, &exists))
        return fail(p.refusal.isEmpty() ? qt_error_string(errno) : p.refusal);
    if (exists && !S_ISREG(looked.st_mode))
        return fail(notRegularFile());
    if (exists && plantedByOthers(p.folder, looked))
        return fail(sharedFileRefused(pathIn(p.folder, p.leaf)));
    m_exists = exists;
    m_device = quint64(looked.st_dev);
    m_index = quint64(looked.st_ino);
    p.looked = looked;
    p.exists = exists;

    const QByteArray real = readLink(AT_FDCWD, procName(p.folder).constData());
    if (real.startsWith('/'))
        m_resolvedPath = QFile::decodeName(real.endsWith('/') ? QByteArray(real + p.leaf)
                                                              : QByteArray(real + '/' + p.leaf));
    if (!m_resolvedPath.isEmpty() && listed.contains(m_resolvedPath, FileNames::caseSensitivity()))
        return Result::Listed;

    // Every name of a file with more than one sees the new bytes only if
    // they are written into it; so does a file whose owner, group or ACL
    // the new one could not be given.
    p.appendOnly = p.isAppendOnly();
    // In a shared folder, another name of the file may be anybody's: the
    // name given is replaced, never written through.
    const bool manyNames = exists && looked.st_nlink > 1;
    const bool shared = manyNames && inSharedFolder(p.folder);
    bool inPlace = p.renameRefused();
    bool wanted = manyNames && !shared;
    bool carried = true;
    if (!inPlace) {
        p.fd = p.openTemporary();
        if (p.fd < 0 && folderRefuses(errno))
            inPlace = true;
        else if (p.fd >= 0 && exists)
            carried = p.carryOver(looked);
        wanted = p.fd >= 0 && (wanted || !carried);
    }
    if ((inPlace || wanted) && shared) {
        p.discard();
        return fail(sharedNamesRefused(pathIn(p.folder, p.leaf)));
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
    if (done && !m_inPlace && !p.publish())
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

QString OutputTarget::earlierOutputNote() const
{
    const QString kept = m_platform->earlier.path();
    if (kept.isEmpty())
        return earlierOutputLost();
    return QCoreApplication::translate("MainWindow",
                                       "The output was written in place, and its earlier bytes "
                                       "are kept in %1.")
            .arg(kept);
}
