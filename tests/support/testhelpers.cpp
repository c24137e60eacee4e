// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

#include "testhelpers.h"

#include "mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaObject>

#include <cstdio>

ModalAnswerer::ModalAnswerer(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

void ModalAnswerer::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    // Marked rather than remembered by address: a dialog opened right after
    // another closed may be made where the other was.
    static const char answered[] = "answeredByTest";
    if (!modal || !modal->isVisible() || modal->property(answered).toBool())
        return;
    modal->setProperty(answered, true);

    Seen seen { QString::fromLatin1(modal->metaObject()->className()),
                modal->windowTitle(),
                {},
                std::chrono::steady_clock::now(),
                QGuiApplication::overrideCursor() != nullptr };
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        seen.text = box->text();
    else if (auto *input = qobject_cast<QInputDialog *>(modal))
        seen.text = input->labelText();
    m_seen.append(seen);

    if (!m_answers.isEmpty()) {
        m_answers.takeFirst()(modal);
        return;
    }
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        if (QAbstractButton *ok = box->button(QMessageBox::Ok)) {
            ok->click();
            return;
        }
    }
    modal->close();
}

ModalAnswerer::Answer ModalAnswerer::typeText(const QString &text)
{
    return [text](QWidget *modal) {
        auto *input = qobject_cast<QInputDialog *>(modal);
        if (!input) {
            modal->close();
            return;
        }
        input->setTextValue(text);
        input->accept();
    };
}

ModalAnswerer::Answer ModalAnswerer::cancel()
{
    return [](QWidget *modal) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    };
}

ModalAnswerer::Answer ModalAnswerer::chooseFolder(const QString &folder)
{
    return [folder](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        dialog->setDirectory(folder);
        // As if typed into the dialog's name field, replacing what it holds.
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(folder);
        // accept() is public on QDialog; the dialog's own override runs.
        static_cast<QDialog *>(dialog)->accept();
    };
}

namespace {

void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (message.contains(QStringLiteral("propagateSizeHints")))
        return;
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

namespace TestHelpers {

void prepareHeadless()
{
    qInstallMessageHandler(quietHandler);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QStringList rows(const QListWidget *list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result.append(list->item(row)->data(Qt::UserRole).toString());
    return result;
}

void invoke(MainWindow *window, const char *slot)
{
    QMetaObject::invokeMethod(window, slot, Qt::DirectConnection);
}

} // namespace TestHelpers
