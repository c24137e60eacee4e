// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The file list's row delegate: uniform rows as wide as the longest path.
#include "widestrowdelegate.h"

#include "filelistitem.h"
#include "shownname.h"

#include <QEvent>
#include <QListWidget>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <typeinfo>

namespace {

// Characters below this are drawn one after another without shaping that
// would change their widths, so a row's width is about the sum of theirs.
constexpr char16_t SimpleScriptEnd = 0x0300;
constexpr char16_t LatinEnd = 0x00ff;

} // namespace

WidestRowDelegate::WidestRowDelegate(QListWidget *list)
    : MarkedNameDelegate(list)
    , m_list(list)
    , m_metrics(list->font())
{
    QAbstractItemModel *model = list->model();
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { rowsAdded(first, last); });
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { rowsGoing(first, last); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        m_widest.clear();
        m_widestItem = nullptr;
        m_widestWidth = 0;
        m_widestKnown = true;
    });
    connect(model, &QAbstractItemModel::dataChanged, this, &WidestRowDelegate::forget);
    list->installEventFilter(this);
}

QSize WidestRowDelegate::sizeHint(const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QString widest = widestText();
    if (widest.isEmpty())
        return size;
    const QFontMetricsF metrics(option.font);
    const qreal extra =
            metrics.horizontalAdvance(widest) - metrics.horizontalAdvance(shownText(index));
    // The widest row was picked by estimate; a few pixels of kerning
    // between close rivals must not hide the end of either.
    if (extra > 0)
        size.rwidth() += int(std::ceil(extra)) + metrics.averageCharWidth();
    return size;
}

// The base class takes every object it filters for an editor of its own
// and would eat the list's Tab and Escape keys: the list gets its events.
bool WidestRowDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list)
        return MarkedNameDelegate::eventFilter(watched, event);
    if (event->type() == QEvent::FontChange) {
        m_metrics = QFontMetricsF(m_list->font());
        m_advances.clear();
        forget();
    }
    return false;
}

void WidestRowDelegate::forget()
{
    m_widestKnown = false;
}

void WidestRowDelegate::rowsAdded(int first, int last)
{
    if (!m_widestKnown)
        return;
    for (int row = first; row <= last; ++row)
        considerRow(row);
}

void WidestRowDelegate::rowsGoing(int first, int last)
{
    if (!m_widestKnown)
        return;
    // By identity: an entry being deleted no longer knows its text.
    for (int row = first; row <= last; ++row) {
        if (m_list->item(row) == m_widestItem) {
            forget();
            return;
        }
    }
}

void WidestRowDelegate::considerRow(int row) const
{
    const QListWidgetItem *entry = m_list->item(row);
    // A path of Latin-1 characters, as nearly every one is, and with no
    // control or odd space in it, is measured where the entry holds it,
    // without a copy.
    const auto *file = typeid(*entry) == typeid(FileListItem)
            ? static_cast<const FileListItem *>(entry)
            : nullptr;
    const bool asHeld = file && file->holdsItsPath() && file->holdsLatin1()
            && !ShownName::holdsMarks(file->pathView());
    const QString shown = asHeld ? QString() : ShownName::text(entry->text());
    const qreal width = asHeld ? estimatedWidth(file->pathView()) : estimatedWidth(shown);
    if (width > m_widestWidth) {
        m_widestWidth = width;
        m_widest = asHeld ? entry->text() : shown;
        m_widestItem = entry;
    }
}

QString WidestRowDelegate::widestText() const
{
    if (!m_widestKnown) {
        m_widest.clear();
        m_widestItem = nullptr;
        m_widestWidth = 0;
        for (int row = 0; row < m_list->count(); ++row)
            considerRow(row);
        m_widestKnown = true;
    }
    return m_widest;
}

qreal WidestRowDelegate::estimatedWidth(QAnyStringView text) const
{
    // Latin-1, the characters of nearly every path, is measured up front:
    // a row of it then costs one look-up a character.
    if (m_advances.isEmpty()) {
        m_advances.fill(-1, SimpleScriptEnd);
        for (char16_t c = 0; c <= LatinEnd; ++c)
            m_advances[c] = m_metrics.horizontalAdvance(QChar(c));
    }
    qreal *advances = m_advances.data();
    return text.visit([&](auto view) -> qreal {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QLatin1StringView>) {
            qreal width = 0;
            for (const char c : view)
                width += advances[uchar(c)];
            return width;
        } else if constexpr (std::is_same_v<View, QStringView>) {
            qreal width = 0;
            for (const QChar c : view) {
                if (c.unicode() >= SimpleScriptEnd)
                    return m_metrics.horizontalAdvance(text.toString());
                qreal &advance = advances[c.unicode()];
                if (advance < 0)
                    advance = m_metrics.horizontalAdvance(c);
                width += advance;
            }
            return width;
        } else {
            return m_metrics.horizontalAdvance(text.toString());
        }
    });
}
