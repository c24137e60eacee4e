// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The JSON dialog, set up as the static multi-line dialog is, and readable.
#include "jsonpastedialog.h"

#include "jsonfieldpaste.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <algorithm>

using namespace Qt::StringLiterals;

JsonPasteDialog::JsonPasteDialog(QWidget *parent)
    : QInputDialog(parent)
{
    setObjectName(u"jsonPasteDialog"_s);
    setOptions(QInputDialog::UsePlainTextEditForTextInput);
    setWindowTitle(QCoreApplication::translate("MainWindow", "Paste JSON array"));
    setLabelText(QCoreApplication::translate(
            "MainWindow", "Example:\n[\n  \"/path/a.js\",\n  \"/path/b.ts\"\n]"));
    setTextValue(QString());
    setInputMethodHints(Qt::ImhNone);
    auto *field = findChild<QPlainTextEdit *>();
    if (!field)
        return;
    // Named, as the window's controls are, for automation ids that say
    // what each control is.
    field->setObjectName(u"jsonField"_s);
    field->setTabChangesFocus(true);
    // The dialog copies the field's whole text into its text value on
    // every change, which for a pasted list of megabytes makes each key
    // typed take a large part of a second; the text is read from the field
    // once, when the dialog is accepted (ask()).
    disconnect(field, &QPlainTextEdit::textChanged, this, nullptr);
    new JsonFieldPaste(field);
    field->setAccessibleName(QCoreApplication::translate("MainWindow", "JSON array of paths"));
    field->setAccessibleDescription(labelText());
    if (auto *label = findChild<QLabel *>()) {
        label->setObjectName(u"exampleLabel"_s);
        label->setBuddy(field);
    }
    // Read, as seen, between the example and the buttons.
    if (auto *buttons = findChild<QDialogButtonBox *>()) {
        buttons->setObjectName(u"buttons"_s);
        if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
            ok->setObjectName(u"okButton"_s);
        if (QPushButton *cancel = buttons->button(QDialogButtonBox::Cancel))
            cancel->setObjectName(u"cancelButton"_s);
        field->stackUnder(buttons);
    }
}

bool JsonPasteDialog::ask(QWidget *parent, QString *text, qsizetype cursorAt)
{
    JsonPasteDialog dialog(parent);
    auto *field = dialog.findChild<QPlainTextEdit *>();
    if (!text->isEmpty()) {
        dialog.setTextValue(*text);
        dialog.m_cursorAt = std::clamp<qsizetype>(cursorAt, 0, text->size());
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The dialog's own text value is the field's plain text, in which a
    // no-break space is a space and a line separator a line break.
    *text = field ? JsonFieldPaste::text(field) : dialog.textValue();
    return true;
}

void JsonPasteDialog::setVisible(bool visible)
{
    QInputDialog::setVisible(visible);
    // The base class selects the whole text as it shows the dialog: the
    // first key typed to mend a list would replace all of it.
    auto *field = findChild<QPlainTextEdit *>();
    if (!visible || m_cursorAt < 0 || !field)
        return;
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(int(m_cursorAt));
    field->setTextCursor(cursor);
    field->ensureCursorVisible();
}
