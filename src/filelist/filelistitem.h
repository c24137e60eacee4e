// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// A file list entry: one absolute path, held once.
#ifndef FILELISTITEM_H
#define FILELISTITEM_H

#include <QListWidgetItem>

// A file list entry: one absolute path, which is the row's text, its tool
// tip and its Qt::UserRole value alike. The path is held once, in the item
// itself rather than in the role table every QListWidgetItem carries, so a
// row costs the path and little more.
class FileListItem : public QListWidgetItem
{
public:
    explicit FileListItem(QString path);

    QListWidgetItem *clone() const override;
    QVariant data(int role) const override;
    void setData(int role, const QVariant &value) override;

    // Sorting the list orders its entries by rank, which lets the list move
    // or drop any number of rows at once.
    bool operator<(const QListWidgetItem &other) const override;
    void setRank(int rank) { m_rank = rank; }

private:
    QString m_path;
    int m_rank = 0;
};

#endif // FILELISTITEM_H
