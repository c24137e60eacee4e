// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// What goes into the JSON field and what is read back from it.
#ifndef JSONFIELDPASTE_H
#define JSONFIELDPASTE_H

#include <QObject>

QT_BEGIN_NAMESPACE
class QInputMethodEvent;
class QKeyEvent;
class QMimeData;
class QPlainTextEdit;
class QPoint;
QT_END_NAMESPACE

// A text field lays out each line whole, and one line of some megabytes,
// as a compact JSON writer puts a long list of paths, takes seconds to lay
// out and as long again to paint. Text pasted, dropped or committed by an
// input method into the field with a line that long goes in with a line
// break after the first comma between elements once a line has reached a
// thousand characters, which JSON reads as the same document.
//
// Every way in goes through the same handling: a key (Ctrl+V,
// Shift+Insert), either context menu (the mouse's, or the one the Menu key
// and Shift+F10 open), the middle button, a drop and an input method.
//
// A text field also holds a paragraph separator (U+2029) and the two
// characters that mark a frame as the break between two lines, which
// reads back as a line break: typed, pasted, dropped or committed by an
// input method, such a character goes in as its JSON escape ("\u2029"),
// which JSON reads as the same string. Every other character stays as
// typed, and text() reads the field back without the changes a field's
// plain text makes (a no-break space to a space, a line separator to a
// line break).
class JsonFieldPaste : public QObject
{
public:
    explicit JsonFieldPaste(QPlainTextEdit *field);

    // The field's text exactly as it holds it, its lines joined by '\n'.
    static QString text(const QPlainTextEdit *field);

    // The text with each character a field cannot hold as it is written
    // as its JSON escape.
    static QString holdable(const QString &text);

    // The text with a line break after the first comma outside a string
    // once a line has reached a thousand characters, when it has a line
    // longer than a field lays out quickly; otherwise the text as it is.
    static QString withShortLines(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool insert(const QMimeData *data);
    void showMenu(const QPoint &at, const QPoint &globalAt);
    bool typeText(const QKeyEvent *key);
    bool commit(const QInputMethodEvent *input);

    QPlainTextEdit *m_field;
    bool m_committing = false;
};

#endif // JSONFIELDPASTE_H
