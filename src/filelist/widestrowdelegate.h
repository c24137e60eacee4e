// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Draws the file list's rows, and keeps them as wide as the widest of them.
#ifndef WIDESTROWDELEGATE_H
#define WIDESTROWDELEGATE_H

#include "markednamedelegate.h"

#include <QAnyStringView>
#include <QFontMetricsF>

QT_BEGIN_NAMESPACE
class QListWidget;
class QListWidgetItem;
QT_END_NAMESPACE

// A list with uniform item sizes asks only its first row for a size. This
// delegate answers with the size the widest row needs, so that the
// horizontal scroll bar reaches the end of the longest path. It follows the
// list's rows and font itself to know which row is widest without
// measuring every row each time.
class WidestRowDelegate : public MarkedNameDelegate
{
public:
    explicit WidestRowDelegate(QListWidget *list);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The text of the widest row, as far as can be told without shaping.
    QString widestText() const;
    void forget();
    void rowsAdded(int first, int last);
    void rowsGoing(int first, int last);
    void considerRow(int row) const;
    qreal estimatedWidth(QAnyStringView text) const;

    QListWidget *m_list;
    QFontMetricsF m_metrics;
    mutable QList<qreal> m_advances;
    mutable QString m_widest;
    mutable const QListWidgetItem *m_widestItem = nullptr;
    mutable qreal m_widestWidth = 0;
    mutable bool m_widestKnown = true;
};

#endif // WIDESTROWDELEGATE_H
