// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// What start-up does before the window is shown.
#ifndef STARTUP_H
#define STARTUP_H

#include <QStringList>

QT_BEGIN_NAMESPACE
class QLocale;
class QTranslator;
class QWidget;
QT_END_NAMESPACE

// The steps main() runs before the window exists, kept apart so that the
// tests run exactly the same start-up as the program.
namespace Startup {

void setIdentity();

// Loads Qt's own "qtbase" catalogue for the system's UI languages and
// installs the translator whether or not a catalogue was found.
void installQtCatalogue(QTranslator &translator);

// The program catalogue names to try for a locale; none unless the
// language is Spanish.
QStringList catalogueCandidates(const QLocale &locale);

// Tries one candidate, first embedded, then from the "i18n" folder beside
// the executable.
bool loadCatalogue(QTranslator &translator, const QString &candidate);

// Loads and installs the program catalogue for a Spanish locale; returns
// whether the translator was installed.
bool installProgramCatalogue(QTranslator &translator, const QLocale &locale);

void setWindowIcon();

// The style to use instead of the given one where that style draws its
// check marks and arrows from an icon font that is not among the families:
// windows11 takes them from Windows' "Segoe Fluent Icons" (or its Windows 10
// forerunner) and shows nothing in their place without it; windowsvista
// draws them itself.
QString styleWithGlyphs(const QString &style, const QStringList &families);

// Switches the application to styleWithGlyphs() of its style and the
// installed fonts.
void useStyleWithGlyphs();

// Shrinks a window that has not been shown yet to the available area of its
// screen where that is smaller than the window, and moves it into that area.
// Where even the window's minimum size is larger than that area, a main
// window's contents become scrollable. The window keeps fitting its screen
// for as long as it exists (see WindowFitter).
void fitToScreen(QWidget &window);

} // namespace Startup

#endif // STARTUP_H
