// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Which file a stacked or mirroring file system shows.
#ifndef MOUNTBACKING_H
#define MOUNTBACKING_H

#include <QByteArray>
#include <QHash>
#include <QList>

#include <sys/types.h>

// The mount table, read once, as far as it tells which file another file
// system shows: an overlay shows its upper folder's file, else its lower
// folders' in turn; a FUSE file system whose source is a folder (bindfs)
// shows that folder's. Only what the table names is trusted; a FUSE file
// system whose source is not a folder tells nothing. Linux
// (mountbacking_linux.cpp).
class MountBacking
{
public:
    MountBacking(); // reads /proc/self/mountinfo

    // Whether the device is one that shows other file systems' files.
    bool showsOtherFiles(dev_t device) const { return m_mounts.contains(device); }

    // The path of the file shown at realPath on device, on the file system
    // that holds it; empty where the table does not say.
    QByteArray backing(dev_t device, const QByteArray &realPath) const;

private:
    struct Mount
    {
        QByteArray root; // the folder of the file system mounted there
        QByteArray at; // where it is mounted
        QList<QByteArray> layers; // the folders it shows, topmost first
    };
    QMultiHash<dev_t, Mount> m_mounts;
};

#endif // MOUNTBACKING_H
