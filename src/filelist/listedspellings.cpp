// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The spellings the system knows the listed files by, kept between adds.
#include "listedspellings.h"

#include "filelistitem.h"
#include "filenames.h"

#include <QListWidget>

namespace {

// Only an entry of exactly this kind reads its spelling from itself, and
// only while it holds the path it was made with; while an entry is being
// destroyed it is no longer one.
FileListItem *asFileListItem(QListWidgetItem *item)
{
    FileListItem *entry = FileListItem::exactly(item);
    return entry && entry->holdsItsPath() ? entry : nullptr;
}

} // namespace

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
    listenForInsertions();
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &ListedSpellings::rowsAboutToBeRemoved);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ListedSpellings::rowsRemoved);
    connect(model, &QAbstractItemModel::dataChanged, this, &ListedSpellings::dataChanged);
    // Cleared, or the list is being destroyed (its model resets on the way
    // out, when the list is no longer one to ask): the memory goes now, and
    // what is left is counted when next asked.
    connect(model, &QAbstractItemModel::modelReset, this, &ListedSpellings::forgetAll);
    rebuild();
}

bool ListedSpellings::contains(const QString &spelling, quint32 hash)
{
    catchUp();
    return m_index.contains(spelling, hash,
                            [this](SpellingIndex::Row row) { return spellingOf(row); });
}

void ListedSpellings::reserve(qsizetype rows)
{
    catchUp();
    m_index.reserve(rows);
}

void ListedSpellings::add(QListWidgetItem *item, const QString &spelling, quint32 hash)
{
    catchUp();
    file(item, spelling, hash);
    m_added.append(item);
}

void ListedSpellings::append()
{
    const QList<QListWidgetItem *> added = std::exchange(m_added, {});
    // The entries added are filed already: the list's news of each row is
    // not even heard, which a large add would otherwise pay once per row.
    disconnect(m_insertions);
    for (QListWidgetItem *item : added)
        m_list->insertItem(m_list->count(), item);
    listenForInsertions();
}

void ListedSpellings::listenForInsertions()
{
    m_insertions = connect(m_list->model(), &QAbstractItemModel::rowsInserted, this,
                           &ListedSpellings::rowsInserted);
}

QAnyStringView ListedSpellings::spellingOf(SpellingIndex::Row row) const
{
    if (!m_otherSpelling.isEmpty()) {
        const auto other = m_otherSpelling.constFind(row);
        if (other != m_otherSpelling.cend())
            return *other;
    }
    return static_cast<const FileListItem *>(row)->pathView();
}

void ListedSpellings::file(QListWidgetItem *item, const QString &spelling, quint32 hash)
{
    FileListItem *entry = asFileListItem(item);
    if (entry)
        entry->setFiledHash(hash);
    if (!entry || (!spelling.isNull() && !QAnyStringView::equal(entry->pathView(), spelling)))
        m_otherSpelling.insert(item, spelling);
    m_index.insert(item, hash);
}

void ListedSpellings::count(QListWidgetItem *item, QHash<QString, QString> *longFolders)
{
    const QString spelling =
            FileNames::systemSpelling(item->data(Qt::UserRole).toString(), longFolders);
    file(item, spelling, hash(spelling));
}

void ListedSpellings::uncount(QListWidgetItem *item)
{
    if (!m_otherSpelling.isEmpty()) {
        const auto other = m_otherSpelling.constFind(item);
        if (other != m_otherSpelling.cend()) {
            m_index.remove(item, hash(*other));
            m_otherSpelling.erase(other);
            return;
        }
    }
    // An entry deleted by hand is half gone when the list hears of it, and
    // no longer knows its path.
    const FileListItem *entry = asFileListItem(item);
    if (!entry || !m_index.remove(item, entry->filedHash()))
        m_stale = true;
}

// Every row that stays is filed again under the number it keeps: no path
// is read and no spelling worked out again.
void ListedSpellings::refile()
{
    const int rows = m_list->count();
    m_index.empty(rows);
    const bool others = !m_otherSpelling.isEmpty();
    for (int row = 0; row < rows; ++row) {
        QListWidgetItem *item = m_list->item(row);
        const auto other = others ? m_otherSpelling.constFind(item) : m_otherSpelling.cend();
        if (other != m_otherSpelling.cend()) {
            m_index.insert(item, hash(*other));
        } else if (const FileListItem *entry = asFileListItem(item)) {
            m_index.insert(item, entry->filedHash());
        } else {
            m_stale = true;
            return;
        }
    }
}

// Before the index is read: rows that went since are not in it any more.
void ListedSpellings::catchUp()
{
    if (std::exchange(m_refilePending, false) && !m_stale)
        refile();
    if (m_stale)
        rebuild();
}

void ListedSpellings::rebuild()
{
    m_index.clear();
    m_otherSpelling.clear();
    m_stale = false;
    m_refilePending = false;
    const int rows = m_list->count();
    m_index.reserve(rows + m_added.size());
    QHash<QString, QString> longFolders;
    for (int row = 0; row < rows; ++row)
        count(m_list->item(row), &longFolders);
    for (QListWidgetItem *item : std::as_const(m_added))
        count(item, &longFolders);
}

void ListedSpellings::forgetAll()
{
    m_index.clear();
    m_otherSpelling.clear();
    m_stale = true;
    m_refilePending = false;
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
    // Where a third of the rows or more go, those that stay are filed again
    // afterwards, which costs the rows left rather than the rows taken
    // out: filing a row costs less than half of finding it and closing
    // its gap.
    m_refileAfterRemoval = m_refilePending || 3 * qint64(last - first + 1) > m_list->count();
    if (!m_refileAfterRemoval) {
        for (int row = first; row <= last; ++row)
            uncount(m_list->item(row));
    } else if (!m_otherSpelling.isEmpty()) {
        for (int row = first; row <= last; ++row)
            m_otherSpelling.remove(m_list->item(row));
    }
}

void ListedSpellings::rowsRemoved(const QModelIndex &parent, int /*first*/, int /*last*/)
{
    if (parent.isValid() || m_stale || !std::exchange(m_refileAfterRemoval, false))
        return;
    // Filed again when next asked: a Delete of many rows then costs what
    // taking them out of the list does, and several in a row are caught up
    // with once.
    m_refilePending = true;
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
