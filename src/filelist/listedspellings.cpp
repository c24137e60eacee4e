// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The spellings the system knows the listed files by, kept between adds.
#include "listedspellings.h"

#include "filenames.h"

#include <QListWidget>

ListedSpellings *ListedSpellings::of(QListWidget *list)
{
    auto *kept = list->findChild<ListedSpellings *>(QString(), Qt::FindDirectChildrenOnly);
    return kept ? kept : new ListedSpellings(list);
}

ListedSpellings::ListedSpellings(QListWidget *list)
    : QObject(list)
    , m_list(list)
{
    const QAbstractItemModel *model = list->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &ListedSpellings::rowsInserted);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &ListedSpellings::rowsAboutToBeRemoved);
    connect(model, &QAbstractItemModel::dataChanged, this, &ListedSpellings::dataChanged);
    // Cleared, or the list is being destroyed (its model resets on the way
    // out, when the list is no longer one to ask): counted again when next
    // asked.
    connect(model, &QAbstractItemModel::modelReset, this, &ListedSpellings::markStale);
    rebuild();
}

bool ListedSpellings::contains(const QString &spelling)
{
    if (m_stale)
        rebuild();
    return m_rows.contains(spelling);
}

void ListedSpellings::expect(const QListWidgetItem *item, const QString &spelling)
{
    m_expected.insert(item, spelling);
}

void ListedSpellings::count(const QListWidgetItem *item, QHash<QString, QString> *longFolders)
{
    const QString path = item->data(Qt::UserRole).toString();
    QString spelling = m_expected.take(item);
    if (spelling.isNull())
        spelling = FileNames::systemSpelling(path, longFolders);
    // The same characters as the path where the two are alike, held once.
    if (spelling == path)
        spelling = path;
    else
        m_otherSpelling.insert(item, spelling);
    ++m_rows[spelling];
}

void ListedSpellings::uncount(const QListWidgetItem *item)
{
    QString spelling = m_otherSpelling.take(item);
    if (spelling.isNull()) {
        const QVariant path = item->data(Qt::UserRole);
        // An entry deleted by hand is half gone when the list hears of it.
        if (!path.isValid()) {
            m_stale = true;
            return;
        }
        spelling = path.toString();
    }
    const auto it = m_rows.find(spelling);
    if (it != m_rows.end() && --it.value() <= 0)
        m_rows.erase(it);
}

void ListedSpellings::rebuild()
{
    m_rows.clear();
    m_otherSpelling.clear();
    m_stale = false;
    const int rows = m_list->count();
    m_rows.reserve(rows);
    QHash<QString, QString> longFolders;
    for (int row = 0; row < rows; ++row)
        count(m_list->item(row), &longFolders);
}

void ListedSpellings::markStale()
{
    m_stale = true;
}

void ListedSpellings::rowsInserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid() || m_stale)
        return;
    for (int row = first; row <= last; ++row)
        count(m_list->item(row));
}

void ListedSpellings::rowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid() || m_stale)
        return;
    for (int row = first; row <= last; ++row)
        uncount(m_list->item(row));
}

// Only the path's roles change a row's spelling; an empty list of roles may
// be any of them.
void ListedSpellings::dataChanged(const QModelIndex & /*topLeft*/,
                                  const QModelIndex & /*bottomRight*/, const QList<int> &roles)
{
    if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole)
        || roles.contains(Qt::UserRole))
        m_stale = true;
}
