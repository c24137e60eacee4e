#include "filelistitem.h"

FileListItem::FileListItem(const QString &path)
    : QListWidgetItem(path)
{ }

QListWidgetItem *FileListItem::clone() const
{
    return new FileListItem(text());
}

QVariant FileListItem::data(int role) const
{
    if (role == Qt::ToolTipRole || role == Qt::UserRole)
        role = Qt::DisplayRole;
    return QListWidgetItem::data(role);
}
