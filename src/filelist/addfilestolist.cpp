// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The one way paths become file list entries.
#include "addfilestolist.h"

#include "filelistitem.h"
#include "filenames.h"
#include "listedspellings.h"

#include <QFileInfo>
#include <QListWidget>
#include <QSet>

void addFilesToList(QListWidget *list, const QStringList &paths)
{
    // The listed rows' spellings are kept between adds, so an add asks the
    // system only about the paths it is given.
    ListedSpellings *listed = ListedSpellings::of(list);
    QSet<QString> seen; // the spellings this call adds
    QHash<QString, QString> longFolders;
    QList<QListWidgetItem *> added;
    for (const QString &path : paths) {
        // A listed path is passed over whether or not it is still a file, so
        // the set is asked first and the disk only for paths not yet seen.
        // Paths are told apart as the system spells them; a row keeps the
        // spelling it came with.
        QString absolute;
        QString spelling;
        if (FileNames::isCleanAbsolute(path)) {
            if (seen.contains(path) || listed->contains(path) || !FileNames::isRegularFile(path))
                continue;
            absolute = path;
            spelling = path;
        } else {
            // Never a path Qt would read relative to the working folder
            // ("\\?\Volume{…}\a.txt"): the folder the system means, or nothing.
            const QString plain = FileNames::plainPath(path);
            if (plain.isEmpty())
                continue;
            // The text is read once, as the system reads it; the row holds a
            // spelling Qt reads as that same file, and a path only the
            // literal prefix names (which Qt drops) is not taken.
            absolute = FileNames::absolutePath(plain);
            if (absolute.isEmpty())
                continue;
            spelling = FileNames::systemSpelling(absolute, &longFolders);
            // The path the row will hold is the one asked of the disk: the
            // cleaned spelling of "link/../a.txt" may name another file, or
            // none. isFile() is false for a path that does not exist, and
            // asks the disk once where exists() and isFile() would ask twice.
            if (seen.contains(spelling) || listed->contains(spelling)
                || !QFileInfo(absolute).isFile())
                continue;
        }
        seen.insert(spelling);
        auto *item = new FileListItem(absolute);
        listed->expect(item, spelling);
        added.append(item);
    }

    // Rows still go in one at a time and at the end, but with the view's
    // updates held back a large import does not repaint per row.
    const bool updates = list->updatesEnabled();
    list->setUpdatesEnabled(false);
    for (QListWidgetItem *item : std::as_const(added))
        list->insertItem(list->count(), item);
    list->setUpdatesEnabled(updates);
}
