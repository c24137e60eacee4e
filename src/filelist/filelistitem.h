// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// A file list entry: one absolute path, held once.
#ifndef FILELISTITEM_H
#define FILELISTITEM_H

#include <QAnyStringView>
#include <QListWidgetItem>

#include <cstddef>
#include <typeinfo>

// A file list entry: one absolute path, which is the row's text, its tool
// tip and its Qt::UserRole value alike. The path is held once, right behind
// the item in the same block of memory, and in one byte a character where
// every character fits in one (Latin-1, as nearly every path is), so a row
// costs the path and little more, and one allocation less.
class FileListItem final : public QListWidgetItem
{
public:
    // Entries are made only here, each in a block sized for its path.
    static FileListItem *create(const QString &path);
    static void operator delete(void *block);

    FileListItem(const FileListItem &) = delete;
    FileListItem &operator=(const FileListItem &) = delete;

    // The entry where item is one of exactly this kind, else null: asked
    // of every row when rows are ranked, where a dynamic_cast would cost
    // more than the rest of the work.
    static FileListItem *exactly(QListWidgetItem *item)
    {
        return item && typeid(*item) == typeid(FileListItem) ? static_cast<FileListItem *>(item)
                                                             : nullptr;
    }

    QListWidgetItem *clone() const override;
    QVariant data(int role) const override;
    void setData(int role, const QVariant &value) override;

    QString path() const;
    // Whether the entry still holds the path it was made with: a path set
    // by hand later is the base item's text, and pathView() does not see
    // it.
    bool holdsItsPath() const { return !m_edited; }
    // Whether every character of that path is Latin-1.
    bool holdsLatin1() const { return !m_wide; }
    // The path the entry was made with, where it is held, without a copy;
    // valid as long as the item.
    QAnyStringView pathView() const;

    // Sorting the list orders its entries by rank, which lets the list move
    // or drop any number of rows at once.
    bool operator<(const QListWidgetItem &other) const override;
    void setRank(int rank) { m_rank = quint32(rank); }

    // The number the list's index filed the entry under, kept here so that
    // taking the row out reads neither its path nor the index's text.
    quint32 filedHash() const { return m_filedHash; }
    void setFiledHash(quint32 hash) { m_filedHash = hash; }

private:
    struct TextBytes
    {
        std::size_t count;
    };

    FileListItem(const QString &path, bool wide);
    static void *operator new(std::size_t size, TextBytes text);
    static void operator delete(void *block, TextBytes text);

    const char *text() const { return reinterpret_cast<const char *>(this + 1); }

    quint32 m_size; // characters
    quint32 m_rank : 30;
    quint32 m_wide : 1;
    quint32 m_edited : 1;
    quint32 m_filedHash = 0;
};

#endif // FILELISTITEM_H
