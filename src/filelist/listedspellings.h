// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The spellings the system knows the listed files by, kept between adds.
#ifndef LISTEDSPELLINGS_H
#define LISTEDSPELLINGS_H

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
class ListedSpellings : public QObject
{
    Q_OBJECT

public:
    // The spellings kept for the list, made from its rows on first use.
    static ListedSpellings *of(QListWidget *list);

    bool contains(const QString &spelling);

    // The spelling of an entry that is about to be added to the list, so
    // that it is not worked out again when the row appears.
    void expect(const QListWidgetItem *item, const QString &spelling);

private:
    explicit ListedSpellings(QListWidget *list);

    void count(const QListWidgetItem *item, QHash<QString, QString> *longFolders = nullptr);
    void uncount(const QListWidgetItem *item);
    void rebuild();
    void markStale();
    void rowsInserted(const QModelIndex &parent, int first, int last);
    void rowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles);

    QListWidget *m_list;
    // How many rows each spelling has; one, unless rows came in by another
    // way than addFilesToList().
    QHash<QString, int> m_rows;
    // The rows whose spelling is not their path, which is rare: a dropped
    // dot, a drive letter in lower case, a short name.
    QHash<const QListWidgetItem *, QString> m_otherSpelling;
    QHash<const QListWidgetItem *, QString> m_expected;
    // A row went whose path could no longer be read (deleted by hand), or
    // the list was cleared: everything is counted again before the next
    // question.
    bool m_stale = false;
};

#endif // LISTEDSPELLINGS_H
