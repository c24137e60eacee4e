// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The folder chooser behind "Browse…", fitted to its screen where Qt draws it.
#include "folderdialog.h"

#include "folderdialogmodel.h"
#include "windowfitter.h"

#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

namespace {

// Fits the dialog to its screen when Qt shows its own widgets; a native
// dialog is shown by the platform, which keeps it on screen itself, while
// the widget stays hidden from the screen.
class FitWhenShown : public QObject
{
public:
    explicit FitWhenShown(QDialog *dialog)
        : QObject(dialog)
        , m_dialog(dialog)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show
            && !m_dialog->testAttribute(Qt::WA_DontShowOnScreen)) {
            m_dialog->removeEventFilter(this);
            // Before the dialog places itself: it centres what it is given.
            (new WindowFitter(m_dialog))->fit();
            fitHeaders();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // No column's header is cut: each column is at least as wide as its
    // header's text, in the program's language as in English; the view
    // scrolls sideways where the dialog is narrower than that.
    void fitHeaders()
    {
        const auto views = m_dialog->findChildren<QTreeView *>();
        for (QTreeView *view : views) {
            QHeaderView *header = view->header();
            int widest = header->minimumSectionSize();
            for (int section = 1; section < header->count(); ++section)
                widest = std::max(widest, header->sectionSizeHint(section));
            header->setMinimumSectionSize(widest);
            for (int section = 0; section < header->count(); ++section) {
                const int hint = header->sectionSizeHint(section);
                if (header->sectionSize(section) < hint)
                    header->resizeSection(section, hint);
            }
        }
    }

    QDialog *m_dialog;
};

} // namespace

QString FolderDialog::choose(QWidget *parent, const QString &caption, const QString &start)
{
    QFileDialog dialog(parent, caption, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly);
    // Only where Qt draws the dialog does it take a model for its views.
    dialog.setProxyModel(new FolderDialogModel(&dialog));
    new FitWhenShown(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QUrl chosen = dialog.selectedUrls().value(0);
    return chosen.isLocalFile() || chosen.isEmpty() ? chosen.toLocalFile() : chosen.toString();
}
