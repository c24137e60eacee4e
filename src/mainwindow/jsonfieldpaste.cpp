// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// What goes into the JSON field and what is read back from it.
#include "jsonfieldpaste.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Characters of one line that a field lays out and paints without delay.
constexpr qsizetype LongLine = 10000;
// The length a long line is broken into: each line is a block of the
// field's text, and a hundred thousand of them take the field a second to
// put in, where lines of a thousand characters are laid out and painted
// as quickly as short ones.
constexpr qsizetype ShortLine = 1000;

bool hasLongLine(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        if (end - start > LongLine)
            return true;
        start = end + 1;
    }
    return false;
}

// What a text field turns into the break between two lines: the paragraph
// separator, and the marks of a frame's start and end.
bool unholdable(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar(0xfdd0) || c == QChar(0xfdd1);
}

bool hasUnholdable(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), unholdable);
}

// Shift+F10, which asks for the menu as the Menu key does.
bool asksForMenu(const QKeyEvent *key)
{
    return key->key() == Qt::Key_F10
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

} // namespace

JsonFieldPaste::JsonFieldPaste(QPlainTextEdit *field)
    : QObject(field)
    , m_field(field)
{
    field->installEventFilter(this);
    field->viewport()->installEventFilter(this);
}

QString JsonFieldPaste::text(const QPlainTextEdit *field)
{
    // The raw text keeps every character as it was put in; the breaks
    // between its lines are the one paragraph separator left in it.
    QString text = field->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

QString JsonFieldPaste::holdable(const QString &text)
{
    if (!hasUnholdable(text))
        return text;
    QString result;
    result.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (unholdable(c))
            result.append(u"\\u"_s + QString::number(c.unicode(), 16));
        else
            result.append(c);
    }
    return result;
}

QString JsonFieldPaste::withShortLines(const QString &text)
{
    if (!hasLongLine(text))
        return text;
    QString result;
    result.reserve(text.size() + text.size() / 256);
    bool inString = false;
    bool escaped = false;
    qsizetype lineStart = 0;
    for (const QChar c : text) {
        result.append(c);
        if (escaped) {
            escaped = false;
        } else if (inString) {
            if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'\n') {
            lineStart = result.size();
        } else if (c == u',' && result.size() - lineStart >= ShortLine) {
            result.append(u'\n');
            lineStart = result.size();
        }
    }
    return result;
}

bool JsonFieldPaste::eventFilter(QObject *watched, QEvent *event)
{
    // The field is asked nothing for other events: the viewport still gets
    // some while the field around it is being destroyed.
    const QEvent::Type type = event->type();
    const bool input = type == QEvent::KeyPress || type == QEvent::InputMethod
            || type == QEvent::Drop || type == QEvent::MouseButtonRelease
            || type == QEvent::ContextMenu;
    if (!input || m_field->isReadOnly())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == m_field) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Paste))
                return insert(QGuiApplication::clipboard()->mimeData());
            if (asksForMenu(key)) {
                // Qt turns only the Menu key into a menu request on Linux;
                // taken here, the key is not handed on to become a second
                // one where the system makes one of it too (Windows).
                const QPoint at = m_field->cursorRect().center();
                showMenu(at, m_field->viewport()->mapToGlobal(at));
                return true;
            }
            return typeText(key);
        }
        break;
    case QEvent::InputMethod:
        if (watched == m_field)
            return commit(static_cast<QInputMethodEvent *>(event));
        break;
    case QEvent::Drop:
        if (watched == m_field->viewport()) {
            auto *drop = static_cast<QDropEvent *>(event);
            // A drag out of the field itself moves its text; the field does that.
            if (drop->source() == m_field || drop->source() == m_field->viewport())
                break;
            const QTextCursor at = m_field->cursorForPosition(drop->position().toPoint());
            const QTextCursor before = m_field->textCursor();
            m_field->setTextCursor(at);
            if (!insert(drop->mimeData())) {
                m_field->setTextCursor(before);
                break;
            }
            drop->acceptProposedAction();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease: {
        // The middle button pastes the selection where the system has one.
        auto *mouse = static_cast<QMouseEvent *>(event);
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (watched == m_field->viewport() && mouse->button() == Qt::MiddleButton
            && clipboard->supportsSelection()) {
            const QTextCursor before = m_field->textCursor();
            m_field->setTextCursor(m_field->cursorForPosition(mouse->position().toPoint()));
            if (insert(clipboard->mimeData(QClipboard::Selection)))
                return true;
            m_field->setTextCursor(before);
        }
        break;
    }
    case QEvent::ContextMenu: {
        // A menu asked for from the keyboard (the Menu key, Shift+F10)
        // comes to the field, one asked for by the mouse to its viewport.
        auto *request = static_cast<QContextMenuEvent *>(event);
        QPoint at = request->pos();
        if (watched == m_field)
            at = m_field->viewport()->mapFrom(m_field, at);
        showMenu(at, request->globalPos());
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Only text with a long line or a character the field cannot hold is
// handled here; anything else the field inserts itself as always.
bool JsonFieldPaste::insert(const QMimeData *data)
{
    if (!data || !data->hasText())
        return false;
    const QString text = data->text();
    if (!hasLongLine(text) && !hasUnholdable(text))
        return false;
    m_field->insertPlainText(withShortLines(holdable(text)));
    m_field->ensureCursorVisible();
    return true;
}

// The menu's Paste goes through here like the key does.
void JsonFieldPaste::showMenu(const QPoint &at, const QPoint &globalAt)
{
    std::unique_ptr<QMenu> menu(m_field->createStandardContextMenu(at));
    if (auto *paste = menu->findChild<QAction *>(u"edit-paste"_s)) {
        disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this, [this] {
            if (!insert(QGuiApplication::clipboard()->mimeData()))
                m_field->paste();
        });
    }
    menu->exec(globalAt);
}

bool JsonFieldPaste::typeText(const QKeyEvent *key)
{
    // Keys whose text the field holds as it is, and shortcuts, are left
    // to the field.
    const QString text = key->text();
    if (!hasUnholdable(text) || (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    m_field->insertPlainText(holdable(text));
    m_field->ensureCursorVisible();
    return true;
}

bool JsonFieldPaste::commit(const QInputMethodEvent *input)
{
    const QString &text = input->commitString();
    // What is sent on from here comes back through the filter.
    if (m_committing || (!hasUnholdable(text) && !hasLongLine(text)))
        return false;
    // The commit goes in as a paste does: the field drops the line breaks
    // of a commit string. What it replaces, and the text still being
    // composed, go to the field as they came.
    m_committing = true;
    QInputMethodEvent replacing;
    replacing.setCommitString(QString(), input->replacementStart(), input->replacementLength());
    QCoreApplication::sendEvent(m_field, &replacing);
    m_field->insertPlainText(withShortLines(holdable(text)));
    m_field->ensureCursorVisible();
    if (!input->preeditString().isEmpty()) {
        QInputMethodEvent composing(input->preeditString(), input->attributes());
        QCoreApplication::sendEvent(m_field, &composing);
    }
    m_committing = false;
    return true;
}
