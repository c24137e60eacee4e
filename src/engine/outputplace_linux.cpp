// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Where the output is on Unix: everything relative to a folder's descriptor.
#include "outputplace.h"

#include "unixcalls_p.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <cerrno>

namespace {

// As many links as the system itself follows before it gives up.
constexpr int MaxLinks = 40;

using UnixCalls::closeAndForget;
using UnixCalls::openRetrying;
using UnixCalls::pathIn;
using UnixCalls::readLink;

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
bool plantedByOthersIn(int folder, const struct stat &st)
{
    struct stat dir = {};
    if (::fstat(folder, &dir) != 0)
        return true;
    if ((dir.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return false;
    const uid_t user = fileUser();
    return st.st_uid != user && st.st_uid != dir.st_uid;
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

QString processLinkRefused(const QString &path)
{
    return QCoreApplication::translate(
                   "MainWindow",
                   "%1 is a link to a file a program holds open, so it is not followed.")
            .arg(path);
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

OutputPlace::~OutputPlace()
{
    closeAndForget(m_folder);
}

bool OutputPlace::makeFolder(const QByteArray &name)
{
    OutputPlace walk;
    int links = 0;
    walk.m_folder = walk.openFolder(AT_FDCWD, name, &links);
    return walk.m_folder >= 0 || !walk.m_refusal.isEmpty() || makeFolderAt(name);
}

// Opens the folder path leads to from start, name by name as the kernel
// walks it, so that the rule for shared folders is applied to every link on
// the way, whatever the machine's settings: a folder link another user put
// in /tmp is refused as a file link there is. ".." is the parent of the
// folder reached, as for the kernel. Links of /proc are left to the kernel,
// which alone knows where they lead.
int OutputPlace::openFolder(int start, const QByteArray &path, int *links)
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
        } else if (plantedByOthersIn(at, st) || notOwnLink(st)) {
            m_refusal = sharedLinkRefused(pathIn(at, name));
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
bool OutputPlace::find(const QByteArray &folderName, const QByteArray &name)
{
    struct stat *st = &m_looked;
    bool *exists = &m_exists;
    int &folder = m_folder;
    QByteArray &leaf = m_leaf;
    int links = 0;
    closeAndForget(folder);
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
            m_refusal = processLinkRefused(pathIn(folder, leaf));
            return false;
        }
        if (plantedByOthersIn(folder, *st) || notOwnLink(*st)) {
            m_refusal = sharedLinkRefused(pathIn(folder, leaf));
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

bool OutputPlace::notOwnLink(const struct stat &st) const
{
    return m_ownLinksOnly && st.st_uid != fileUser() && st.st_uid != 0;
}

QString OutputPlace::path() const
{
    return pathIn(m_folder, m_leaf);
}

QString OutputPlace::realPath() const
{
    const QByteArray real = readLink(AT_FDCWD, UnixCalls::procName(m_folder).constData());
    if (!real.startsWith('/'))
        return {};
    return QFile::decodeName(real.endsWith('/') ? QByteArray(real + m_leaf)
                                                : QByteArray(real + '/' + m_leaf));
}

// Anyone may give a file another name in such a folder (where the machine
// lets them link what they do not own): what is written through that name
// goes into a file nobody named.
bool OutputPlace::isShared() const
{
    struct stat dir = {};
    return ::fstat(m_folder, &dir) != 0
            || (dir.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

bool OutputPlace::plantedByOthers() const
{
    return plantedByOthersIn(m_folder, m_looked);
}

QString OutputPlace::sharedNamesRefused(const QString &path)
{
    return QCoreApplication::translate(
                   "MainWindow",
                   "%1 has more than one name and is in a shared folder, where it can only be "
                   "written in place, so it is not written over.")
            .arg(path);
}

QString OutputPlace::plantedFileRefused(const QString &path)
{
    return QCoreApplication::translate(
                   "MainWindow",
                   "%1 belongs to another user and is in a shared folder, so it is not "
                   "written over.")
            .arg(path);
}
