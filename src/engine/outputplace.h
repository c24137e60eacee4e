// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Where the output is, with the rules for the links on the way.
#ifndef OUTPUTPLACE_H
#define OUTPUTPLACE_H

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// The real folder the output is in, reached name by name as the kernel walks
// a path, and the output's name there, its own links followed the same way
// (a link's target read from the folder the link is in, so ".." after a
// link leads to the parent of where it leads). The kernel's rule for
// shared sticky folders (like /tmp) is applied to every link followed,
// folders included, whatever the machine's settings say: a link another
// user put there is refused with a message that names it. A link of /proc
// leads where the kernel keeps a file, not where its text says: a folder's
// is left to the kernel, the output's own is refused.
class OutputPlace
{
public:
    OutputPlace() = default;
    OutputPlace(const OutputPlace &) = delete;
    OutputPlace &operator=(const OutputPlace &) = delete;
    ~OutputPlace();

    // Makes the folder with any folders missing above it, where the system
    // reads its path. True when it is a folder now, or when a link on the
    // way is refused (find() then says so).
    static bool makeFolder(const QByteArray &name);

    // False, with errno or with refusal(), where the name leads nowhere the
    // output may be.
    bool find(const QByteArray &folderName, const QByteArray &name);

    int folder() const { return m_folder; }
    const QByteArray &leaf() const { return m_leaf; }
    bool exists() const { return m_exists; }
    const struct stat &looked() const { return m_looked; }
    QString refusal() const { return m_refusal; }

    // The output's path as the system reaches it, for messages.
    QString path() const;
    // The same, empty where the folder's real path cannot be told.
    QString realPath() const;

    // From now on every link on the way must be this user's or the
    // system's: for a folder of the user's own, which a link of somebody
    // else's would lead anywhere.
    void onlyOwnLinks() { m_ownLinksOnly = true; }

    // Everybody may write to the folder and nobody may clean up after
    // others (sticky, like /tmp).
    bool isShared() const;
    // The output there belongs neither to the builder nor to the folder's
    // owner: somebody else put it there.
    bool plantedByOthers() const;

    static QString plantedFileRefused(const QString &path);
    static QString sharedNamesRefused(const QString &path);

private:
    int openFolder(int start, const QByteArray &path, int *links);
    bool notOwnLink(const struct stat &st) const;

    int m_folder = -1;
    QByteArray m_leaf;
    struct stat m_looked = {};
    bool m_exists = false;
    bool m_ownLinksOnly = false;
    QString m_refusal;
};

#endif // OUTPUTPLACE_H
