// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// A file list entry: one absolute path, held once.
#include "filelistitem.h"

#include <typeinfo>
#include <utility>

FileListItem::FileListItem(QString path)
    : m_path(std::move(path))
{ }

QListWidgetItem *FileListItem::clone() const
{
    return new FileListItem(m_path);
}

QVariant FileListItem::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
    case Qt::UserRole:
        return m_path;
    default:
        return QListWidgetItem::data(role);
    }
}

void FileListItem::setData(int role, const QVariant &value)
{
    // The base class stores the value too and tells the view; an edited
    // text is rare enough to be held twice.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        m_path = value.toString();
    QListWidgetItem::setData(role, value);
}

bool FileListItem::operator<(const QListWidgetItem &other) const
{
    if (typeid(other) == typeid(FileListItem))
        return m_rank < static_cast<const FileListItem &>(other).m_rank;
    return QListWidgetItem::operator<(other);
}
