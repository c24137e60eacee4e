// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The spellings the system knows the listed files by, kept between adds.
#ifndef LISTEDSPELLINGS_H
#define LISTEDSPELLINGS_H

#include "spellingindex.h"

#include <QHash>
#include <QObject>
#include <QString>

QT_BEGIN_NAMESPACE
class QListWidget;
class QListWidgetItem;
class QModelIndex;
QT_END_NAMESPACE

// The spellings under which the system knows the listed files
// (FileNames::systemSpelling()), kept from one add to the next and
// following every change of the list's rows: rows added, taken out, cleared
// or changed. An add then asks the system only about the paths it is
// given, however long the list, where working out every row's spelling
// again could ask the disk once per row (a short name on Windows).
//
// A row whose spelling is its path, as every row on Unix and nearly every
// one on Windows is, costs the index one slot and no text: the spelling is
// read from the row itself.
class ListedSpellings : public QObject
{
    Q_OBJECT

public:
    // The spellings kept for the list, made from its rows on first use.
    static ListedSpellings *of(QListWidget *list);

    static quint32 hash(QAnyStringView spelling) { return SpellingIndex::hash(spelling); }

    // Whether a listed row, or one added since the last append(), has this
    // spelling; hash is hash(spelling).
    bool contains(const QString &spelling, quint32 hash);

    // Room in the index for rows rows, so that an add of many paths does
    // not grow it step by step.
    void reserve(qsizetype rows);

    // A search for hash is coming (see SpellingIndex::prefetch()).
    void prefetch(quint32 hash) const { m_index.prefetch(hash); }

    // Files an entry that append() will put at the end of the list, so that
    // later paths of the same add already find it; hash is hash(spelling),
    // and a null spelling is the entry's own path.
    void add(QListWidgetItem *item, const QString &spelling, quint32 hash);
    // Puts the added entries at the end of the list, one at a time and in
    // the order they were added.
    void append();

private:
    explicit ListedSpellings(QListWidget *list);

    QAnyStringView spellingOf(SpellingIndex::Row row) const;
    void file(QListWidgetItem *item, const QString &spelling, quint32 hash);
    void count(QListWidgetItem *item, QHash<QString, QString> *longFolders = nullptr);
    void uncount(QListWidgetItem *item);
    void listenForInsertions();
    void catchUp();
    void refile();
    void rebuild();
    void forgetAll();
    void rowsInserted(const QModelIndex &parent, int first, int last);
    void rowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void rowsRemoved(const QModelIndex &parent, int first, int last);
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles);

    QListWidget *m_list;
    SpellingIndex m_index;
    // The rows whose spelling is not the path they hold, which is rare: a
    // dropped dot, a drive letter in lower case, a short name, or a row
    // that came in as another kind of item.
    QHash<const QListWidgetItem *, QString> m_otherSpelling;
    // Entries filed by add() that are not rows yet.
    QList<QListWidgetItem *> m_added;
    QMetaObject::Connection m_insertions;
    bool m_refileAfterRemoval = false;
    // Rows went since the index was last filed: it may still hold them,
    // and is filed again from the rows left before it is next read.
    bool m_refilePending = false;
    // A row went whose path could no longer be read (deleted by hand), a
    // path was edited, or the list was cleared: everything is counted again
    // before the next question.
    bool m_stale = false;
};

#endif // LISTEDSPELLINGS_H
