// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// A file list entry: one absolute path, held once.
#ifndef FILELISTITEM_H
#define FILELISTITEM_H

#include <QAnyStringView>
#include <QByteArray>
#include <QListWidgetItem>

// A file list entry: one absolute path, which is the row's text, its tool
// tip and its Qt::UserRole value alike. The path is held once, in the item
// itself rather than in the role table every QListWidgetItem carries, and
// in one byte a character where every character fits in one (Latin-1, as
// nearly every path is), so a row costs the path and little more.
class FileListItem : public QListWidgetItem
{
public:
    explicit FileListItem(const QString &path);

    QListWidgetItem *clone() const override;
    QVariant data(int role) const override;
    void setData(int role, const QVariant &value) override;

    QString path() const;
    // The path's characters where they are held, without a copy; valid
    // until the path changes or the item goes.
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
    void hold(const QString &path);

    // Latin-1, or the UTF-16 code units where a character needs them.
    QByteArray m_text;
    // The rank and the width of a character share one word, so that with
    // the filed hash the item fills the allocator's block it takes anyway.
    quint32 m_rank : 31;
    quint32 m_wide : 1;
    quint32 m_filedHash = 0;
};

#endif // FILELISTITEM_H
