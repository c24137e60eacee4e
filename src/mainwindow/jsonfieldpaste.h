// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Pasting into the JSON field with its lines kept short enough to lay out.
#ifndef JSONFIELDPASTE_H
#define JSONFIELDPASTE_H

#include <QObject>

QT_BEGIN_NAMESPACE
class QMimeData;
class QPlainTextEdit;
QT_END_NAMESPACE

// A text field lays out each line whole, and one line of some megabytes,
// as a compact JSON writer puts a long list of paths, takes seconds to lay
// out and as long again to paint. Text pasted or dropped into the field
// with a line that long goes in with a line break after every comma
// between the elements, which JSON reads as the same document.
class JsonFieldPaste : public QObject
{
public:
    explicit JsonFieldPaste(QPlainTextEdit *field);

    // The text with a line break after every comma outside a string, when
    // it has a line longer than a field lays out quickly; otherwise the
    // text as it is.
    static QString withShortLines(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool insert(const QMimeData *data);

    QPlainTextEdit *m_field;
};

#endif // JSONFIELDPASTE_H
