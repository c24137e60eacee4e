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

JsonPasteDialog::JsonPasteDialog(QWidget *parent)
    : QInputDialog(parent)
{
    setOptions(QInputDialog::UsePlainTextEditForTextInput);
    setWindowTitle(QCoreApplication::translate("MainWindow", "Paste JSON array"));
    setLabelText(QCoreApplication::translate(
            "MainWindow", "Example:\n[\n  \"/path/a.js\",\n  \"/path/b.ts\"\n]"));
    setTextValue(QString());
    setInputMethodHints(Qt::ImhNone);
    auto *field = findChild<QPlainTextEdit *>();
    if (!field)
        return;
    field->setTabChangesFocus(true);
    new JsonFieldPaste(field);
    field->setAccessibleName(QCoreApplication::translate("MainWindow", "JSON array of paths"));
    field->setAccessibleDescription(labelText());
    if (auto *label = findChild<QLabel *>())
        label->setBuddy(field);
    // Read, as seen, between the example and the buttons.
    if (auto *buttons = findChild<QDialogButtonBox *>())
        field->stackUnder(buttons);
}

bool JsonPasteDialog::ask(QWidget *parent, QString *text)
{
    JsonPasteDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *text = dialog.textValue();
    return true;
}
