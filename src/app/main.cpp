// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The program's entry: start-up in its order, then the window and the event loop.
#include "mainwindow.h"
#include "startup.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Startup::setIdentity();
    Startup::useStyleWithGlyphs();

    // Both translators are in place before the window builds its texts.
    QTranslator qtTranslator;
    Startup::installQtCatalogue(qtTranslator);

    QTranslator programTranslator;
    const QLocale locale = QLocale::system();
    Startup::installProgramCatalogue(programTranslator, locale);

    Startup::setWindowIcon();

    MainWindow window;
    Startup::fitToScreen(window);
    window.show();
    return QApplication::exec();
}
