// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The one way paths become file list entries.
#include "addfilestolist.h"

#include "filelistitem.h"
#include "filenames.h"
#include "listedspellings.h"

#include <QListWidget>

void addFilesToList(QListWidget *list, const QStringList &paths)
{
    // The listed rows' spellings are kept between adds, so an add asks the
    // system only about the paths it is given. Each new entry is filed
    // there at once, which also passes over a repeat within this add.
    ListedSpellings *listed = ListedSpellings::of(list);
    QHash<QString, QString> longFolders;
    const qsizetype count = paths.size();
    // Room for as many rows as the list or the add has, whichever is more:
    // a first add of many paths then files them without growing the index
    // step by step, and adding the listed paths again grows nothing.
    listed->reserve(qMax(qsizetype(list->count()), count));
    // Each path's number is worked out one path ahead and its slot asked
    // for, so the search finds it in the cache after the system call that
    // went before: in a long list that is most of what an add costs beyond
    // the disk.
    quint32 nextHash = count > 0 ? ListedSpellings::hash(paths.first()) : 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QString &path = paths.at(i);
        const quint32 pathHash = nextHash;
        if (i + 1 < count) {
            nextHash = ListedSpellings::hash(paths.at(i + 1));
            listed->prefetch(nextHash);
        }
        // A listed path is passed over whether or not it is still a file, so
        // the set is asked first and the disk only for paths not yet seen.
        // Paths are told apart as the system spells them; a row keeps the
        // spelling it came with.
        QString absolute;
        QString spelling;
        quint32 hash = 0;
        if (FileNames::isCleanAbsolute(path)) {
            hash = pathHash;
            if (listed->contains(path, hash) || !FileNames::isRegularFile(path))
                continue;
            absolute = path;
            spelling = path;
        } else {
            // Never a path Qt would read relative to the working folder
            // ("\\?\Volume{…}\a.txt"): the folder the system means, or nothing.
            const QString plain = FileNames::plainPath(path);
            if (plain.isEmpty() || !FileNames::isNameable(plain))
                continue;
            // The text is read once, as the system reads it; the row holds a
            // spelling Qt reads as that same file, and a path only the
            // literal prefix names (which Qt drops) is not taken.
            absolute = FileNames::absolutePath(plain);
            if (absolute.isEmpty())
                continue;
            spelling = FileNames::systemSpelling(absolute, &longFolders);
            hash = ListedSpellings::hash(spelling);
            // The path the row will hold is the one asked of the disk: the
            // cleaned spelling of "link/../a.txt" may name another file, or
            // none.
            if (listed->contains(spelling, hash)
                || FileNames::kindOf(absolute) != FileNames::FileKind::Regular)
                continue;
        }
        // Nearly always the spelling is the path itself, which the entry
        // holds: the index then keeps nothing of its own for it.
        listed->add(FileListItem::create(absolute),
                    spelling.isSharedWith(absolute) ? QString() : spelling, hash);
    }

    // Rows still go in one at a time and at the end, but with the view's
    // updates held back a large import does not repaint per row.
    const bool updates = list->updatesEnabled();
    list->setUpdatesEnabled(false);
    listed->append();
    list->setUpdatesEnabled(updates);
}
