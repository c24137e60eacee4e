// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The dialog that takes a pasted JSON list of paths.
#ifndef JSONPASTEDIALOG_H
#define JSONPASTEDIALOG_H

#include <QInputDialog>

// The dialog of QInputDialog::getMultiLineText(), with its field named for
// screen readers (the example above it as the description) and left with
// Tab like every other field. Its text is read from the field (ask()), not
// from the dialog's text value, which is set only by setTextValue().
class JsonPasteDialog : public QInputDialog
{
public:
    explicit JsonPasteDialog(QWidget *parent);

    // Shows the dialog with the given text, the cursor at the given place
    // in it, and reads back what the field then holds, every character as
    // it was typed; false when it was cancelled.
    static bool ask(QWidget *parent, QString *text, qsizetype cursorAt = 0);

    void setVisible(bool visible) override;

private:
    // Where the cursor goes when the dialog is shown; -1: where the base
    // class puts it.
    qsizetype m_cursorAt = -1;
};

#endif // JSONPASTEDIALOG_H
