// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Cells and tool tips drawn with hidden characters marked.
#include "markednamedelegate.h"

#include "shownname.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>

MarkedNameDelegate::MarkedNameDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{ }

QString MarkedNameDelegate::shownText(const QModelIndex &index)
{
    const QVariant text = index.data(Qt::DisplayRole);
    if (text.typeId() != QMetaType::QString)
        return {};
    return ShownName::text(text.toString());
}

void MarkedNameDelegate::initStyleOption(QStyleOptionViewItem *option,
                                         const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!(option->features & QStyleOptionViewItem::HasDisplay))
        return;
    const QString shown = shownText(index);
    if (!shown.isNull())
        option->text = shown;
}

bool MarkedNameDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                   const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QVariant tip = index.isValid() ? index.data(Qt::ToolTipRole) : QVariant();
    if (event->type() != QEvent::ToolTip || tip.typeId() != QMetaType::QString)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = tip.toString();
    if (text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // As rich text, spelled out: a tool tip that merely looks like markup
    // would otherwise be read as markup, and runs of spaces would fold into
    // one.
    QToolTip::showText(event->globalPos(),
                       Qt::convertFromPlainText(ShownName::text(text), Qt::WhiteSpacePre), view,
                       option.rect);
    return true;
}
