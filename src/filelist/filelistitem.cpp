// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// A file list entry: one absolute path, held once.
#include "filelistitem.h"

#include "shownname.h"

#include <QStringView>

#include <cstring>
#include <new>
#include <typeinfo>

FileListItem *FileListItem::create(const QString &path)
{
    const bool wide = !QtPrivate::isLatin1(path);
    const auto bytes = std::size_t(path.size()) * (wide ? sizeof(char16_t) : 1);
    return new (TextBytes { bytes }) FileListItem(path, wide);
}

void *FileListItem::operator new(std::size_t size, TextBytes text)
{
    return ::operator new(size + text.count);
}

// Matches the allocation above if the constructor throws.
void FileListItem::operator delete(void *block, TextBytes /*text*/)
{
    ::operator delete(block);
}

void FileListItem::operator delete(void *block)
{
    ::operator delete(block);
}

FileListItem::FileListItem(const QString &path, bool wide)
    : m_size(quint32(path.size()))
    , m_rank(0)
    , m_wide(wide)
    , m_edited(false)
{
    auto *into = reinterpret_cast<char *>(this + 1);
    if (wide) {
        std::memcpy(into, path.constData(), std::size_t(path.size()) * sizeof(char16_t));
    } else {
        const auto *units = reinterpret_cast<const char16_t *>(path.constData());
        for (qsizetype i = 0; i < path.size(); ++i)
            into[i] = char(units[i]);
    }
}

QString FileListItem::path() const
{
    if (m_edited)
        return QListWidgetItem::data(Qt::DisplayRole).toString();
    if (m_wide)
        return QString(reinterpret_cast<const QChar *>(text()), m_size);
    return QString::fromLatin1(text(), m_size);
}

QAnyStringView FileListItem::pathView() const
{
    if (m_wide)
        return QStringView(reinterpret_cast<const char16_t *>(text()), m_size);
    return QLatin1StringView(text(), m_size);
}

QListWidgetItem *FileListItem::clone() const
{
    return create(path());
}

QVariant FileListItem::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
    case Qt::UserRole:
        return path();
    case Qt::AccessibleDescriptionRole: {
        // Speech skips what a row draws as a mark: it is named here.
        const QString marks = ShownName::description(path());
        return marks.isEmpty() ? QListWidgetItem::data(role) : marks;
    }
    default:
        return QListWidgetItem::data(role);
    }
}

void FileListItem::setData(int role, const QVariant &value)
{
    // A text set by hand is rare: the base class keeps it, and tells the
    // view.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        m_edited = true;
    QListWidgetItem::setData(role, value);
}

bool FileListItem::operator<(const QListWidgetItem &other) const
{
    if (typeid(other) == typeid(FileListItem))
        return m_rank < static_cast<const FileListItem &>(other).m_rank;
    return QListWidgetItem::operator<(other);
}
