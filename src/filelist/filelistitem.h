#ifndef FILELISTITEM_H
#define FILELISTITEM_H

#include <QListWidgetItem>

// A file list entry: one absolute path, which is the row's text, its tool
// tip and its Qt::UserRole value alike. The path is stored once, as the
// text; the other two roles read it back, so making an entry costs no
// further data to set.
class FileListItem : public QListWidgetItem
{
public:
    explicit FileListItem(const QString &path);

    QListWidgetItem *clone() const override;
    QVariant data(int role) const override;
};

#endif // FILELISTITEM_H
