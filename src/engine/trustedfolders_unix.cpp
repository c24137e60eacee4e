// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

#include "trustedfolders.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/xattr.h>
#endif
#include <cstring>
#include <vector>

TrustedFolders::TrustedFolders()
    : TrustedFolders(::geteuid(), ::getegid())
{ }

TrustedFolders::TrustedFolders(uid_t user, gid_t group)
    : m_user(user)
    , m_group(group)
{ }

bool TrustedFolders::letsNobodyElseChange(int folder)
{
    struct stat st = {};
    if (::fstat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return letsNobodyElseWrite(st, [folder] {
#ifdef Q_OS_LINUX
        return ::fgetxattr(folder, "system.posix_acl_access", nullptr, 0) >= 0;
#else
        return true;
#endif
    });
}

bool TrustedFolders::onlyOursToChange(const QByteArray &name, int folder)
{
    if (!name.startsWith('/') || name.contains("/./") || name.contains("/../")
        || name.endsWith("/.") || name.endsWith("/.."))
        return false;
    // From the root down, each folder looked at without following a link:
    // a link on the way answers no.
    Identity last = {};
    if (!lookAt(QByteArrayLiteral("/"), name.size() == 1, &last))
        return false;
    qsizetype end = 0;
    while (end >= 0 && end + 1 < name.size()) {
        end = name.indexOf('/', end + 1);
        if (!lookAt(end < 0 ? name : name.first(end), end < 0, &last))
            return false;
    }
    // The folder held open is the one looked at.
    struct stat held = {};
    return ::fstat(folder, &held) == 0 && held.st_dev == last.device && held.st_ino == last.inode;
}

// A shared folder (sticky: only an entry's owner may rename or remove it)
// may lie on the way, since the next folder is then ours or root's and
// nobody else can put another in its place; it does not hold the inputs,
// whose names another user could have taken first.
bool TrustedFolders::lookAt(const QByteArray &name, bool holdsInputs, Identity *identity)
{
    auto known = m_trusted.constFind(name);
    if (known == m_trusted.constEnd()) {
        struct stat st = {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode)
            || (st.st_uid != 0 && st.st_uid != m_user))
            return false;
        const bool shared = (st.st_mode & S_ISVTX) != 0;
        const bool ours = letsNobodyElseWrite(st, [&name] {
#ifdef Q_OS_LINUX
            return ::lgetxattr(name.constData(), "system.posix_acl_access", nullptr, 0) >= 0;
#else
            return true;
#endif
        });
        if (!ours && !shared)
            return false;
        known = m_trusted.insert(name, { st.st_dev, st.st_ino, ours });
    }
    *identity = known.value();
    return !holdsInputs || known->holdsInputs;
}

bool TrustedFolders::letsNobodyElseWrite(const struct stat &st,
                                         const std::function<bool()> &hasAccessList)
{
    if ((st.st_uid != 0 && st.st_uid != m_user) || (st.st_mode & S_IWOTH))
        return false;
    if (!(st.st_mode & S_IWGRP))
        return true;
    // Where the folder has an access list, the group's bits are its mask:
    // some named user or group may write.
    return st.st_gid == m_group && groupIsOurOwn() && !hasAccessList();
}

// The user's private group: named as the user, holding nobody else, the
// user's own primary group.
bool TrustedFolders::groupIsOurOwn()
{
    if (m_groupIsOurOwn >= 0)
        return m_groupIsOurOwn == 1;
    m_groupIsOurOwn = 0;
    std::vector<char> buffer(16384);
    struct group groupEntry = {};
    struct group *group = nullptr;
    struct passwd userEntry = {};
    struct passwd *user = nullptr;
    if (::getgrgid_r(m_group, &groupEntry, buffer.data(), buffer.size() / 2, &group) != 0 || !group
        || (group->gr_mem && group->gr_mem[0]))
        return false;
    if (::getpwuid_r(m_user, &userEntry, buffer.data() + buffer.size() / 2, buffer.size() / 2,
                     &user)
                != 0
        || !user || user->pw_gid != m_group || std::strcmp(user->pw_name, group->gr_name) != 0)
        return false;
    m_groupIsOurOwn = 1;
    return true;
}
