// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Whether a folder's names can be changed by anybody but this user and root.
#ifndef TRUSTEDFOLDERS_H
#define TRUSTEDFOLDERS_H

#include <QByteArray>
#include <QHash>

#include <functional>

#include <sys/types.h>

struct stat;

// Answers, for a folder held open, whether only this process's user and
// root can change which file a name in it stands for: the folder itself,
// and every folder on the way from the root to it, belong to one of them
// and let nobody else write (no write for others, none for a group other
// than the user's own private one, no access list giving it) or, on the
// way only, are shared folders (sticky, as /tmp), where nobody else may
// rename the next folder; and no link lies on the way (a link's target is
// another chain, not looked at here).
// Then a name in the folder can become a pipe or a device only by the
// user's or root's own doing, and an input there may be opened in one call.
// Anywhere else (a shared folder such as /tmp, a folder a group or another
// user may write to, a relative path) the answer is no. Folders found
// trustworthy are remembered for the object's life, a build's length.
class TrustedFolders
{
public:
    // For the process's effective user and group, or the ones given.
    TrustedFolders();
    TrustedFolders(uid_t user, gid_t group);

    // name: the folder's path as it was opened; folder: its descriptor.
    bool onlyOursToChange(const QByteArray &name, int folder);
    // The folder held open as folder alone, not the way to it: whether
    // nobody but the user and root may add, remove or rename a name in it.
    bool letsNobodyElseChange(int folder);

private:
    struct Identity
    {
        dev_t device;
        ino_t inode;
        bool holdsInputs; // not only on the way
    };

    bool lookAt(const QByteArray &name, bool holdsInputs, Identity *identity);
    bool letsNobodyElseWrite(const struct stat &st, const std::function<bool()> &hasAccessList);
    bool groupIsOurOwn();

    QHash<QByteArray, Identity> m_trusted;
    uid_t m_user;
    gid_t m_group;
    int m_groupIsOurOwn = -1; // not yet asked
};

#endif // TRUSTEDFOLDERS_H
