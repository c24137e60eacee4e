// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// A file list entry: one absolute path, held once.
#include "filelistitem.h"

#include <QStringView>

#include <typeinfo>

FileListItem::FileListItem(const QString &path)
    : m_rank(0)
    , m_wide(0)
{
    hold(path);
}

void FileListItem::hold(const QString &path)
{
    m_wide = !QtPrivate::isLatin1(path);
    if (m_wide)
        m_text = QByteArray(reinterpret_cast<const char *>(path.constData()),
                            path.size() * qsizetype(sizeof(QChar)));
    else
        m_text = path.toLatin1();
}

QString FileListItem::path() const
{
    if (m_wide)
        return QString(reinterpret_cast<const QChar *>(m_text.constData()),
                       m_text.size() / qsizetype(sizeof(QChar)));
    return QString::fromLatin1(m_text);
}

QAnyStringView FileListItem::pathView() const
{
    if (m_wide)
        return QStringView(reinterpret_cast<const QChar *>(m_text.constData()),
                           m_text.size() / qsizetype(sizeof(QChar)));
    return QLatin1StringView(m_text);
}

QListWidgetItem *FileListItem::clone() const
{
    return new FileListItem(path());
}

QVariant FileListItem::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
    case Qt::UserRole:
        return path();
    default:
        return QListWidgetItem::data(role);
    }
}

void FileListItem::setData(int role, const QVariant &value)
{
    // The base class stores the value too and tells the view; an edited
    // text is rare enough to be held twice.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        hold(value.toString());
    QListWidgetItem::setData(role, value);
}

bool FileListItem::operator<(const QListWidgetItem &other) const
{
    if (typeid(other) == typeid(FileListItem))
        return m_rank < static_cast<const FileListItem &>(other).m_rank;
    return QListWidgetItem::operator<(other);
}
