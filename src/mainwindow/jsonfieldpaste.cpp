// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Pasting into the JSON field with its lines kept short enough to lay out.
#include "jsonfieldpaste.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Characters of one line that a field lays out and paints without delay.
constexpr qsizetype LongLine = 10000;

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

} // namespace

JsonFieldPaste::JsonFieldPaste(QPlainTextEdit *field)
    : QObject(field)
    , m_field(field)
{
    field->installEventFilter(this);
    field->viewport()->installEventFilter(this);
}

QString JsonFieldPaste::withShortLines(const QString &text)
{
    if (!hasLongLine(text))
        return text;
    QString result;
    result.reserve(text.size() + text.size() / 32);
    bool inString = false;
    bool escaped = false;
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
        } else if (c == u',') {
            result.append(u'\n');
        }
    }
    return result;
}

bool JsonFieldPaste::eventFilter(QObject *watched, QEvent *event)
{
    // The field is asked nothing for other events: the viewport still gets
    // some while the field around it is being destroyed.
    const QEvent::Type type = event->type();
    const bool input = type == QEvent::KeyPress || type == QEvent::Drop
            || type == QEvent::MouseButtonRelease || type == QEvent::ContextMenu;
    if (!input || m_field->isReadOnly())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == m_field && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste))
            return insert(QGuiApplication::clipboard()->mimeData());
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
    case QEvent::ContextMenu:
        if (watched == m_field->viewport()) {
            // The menu's Paste goes through here like the key does.
            auto *request = static_cast<QContextMenuEvent *>(event);
            std::unique_ptr<QMenu> menu(m_field->createStandardContextMenu(request->pos()));
            if (auto *paste = menu->findChild<QAction *>(u"edit-paste"_s)) {
                disconnect(paste, &QAction::triggered, nullptr, nullptr);
                connect(paste, &QAction::triggered, this, [this] {
                    if (!insert(QGuiApplication::clipboard()->mimeData()))
                        m_field->paste();
                });
            }
            menu->exec(request->globalPos());
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Only text with a long line is handled here; anything else the field
// inserts itself as always.
bool JsonFieldPaste::insert(const QMimeData *data)
{
    if (!data || !data->hasText())
        return false;
    const QString text = data->text();
    if (!hasLongLine(text))
        return false;
    m_field->insertPlainText(withShortLines(text));
    m_field->ensureCursorVisible();
    return true;
}
