// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Draws names, and shows their tool tips, with hidden characters marked.
#ifndef MARKEDNAMEDELEGATE_H
#define MARKEDNAMEDELEGATE_H

#include <QStyledItemDelegate>

// Draws each cell's text as ShownName shows it, and shows its tool tip so
// too, so that no two names look alike in a view or when hovered. The text
// is the model's own: the base class would already have turned a line feed
// into a line separator, and the mark would name a character the name does
// not hold. The model's data stays as it is.
class MarkedNameDelegate : public QStyledItemDelegate
{
public:
    explicit MarkedNameDelegate(QObject *parent = nullptr);

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The text a cell shows for index, or a null string where it shows no
    // text of the model's own (a number, a date).
    static QString shownText(const QModelIndex &index);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

#endif // MARKEDNAMEDELEGATE_H
