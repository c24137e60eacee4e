// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The steps of start-up: identity, style, catalogues and the window icon.
#include "startup.h"
#include "windowfitter.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyle>
#include <QTranslator>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace Startup {

// Called before the window exists, so that whatever reads these names later finds them set. The
// desktop file name is given without its ".desktop" ending; desktops use it to match a window to
// its launcher entry.
void setIdentity()
{
    QCoreApplication::setApplicationName(u"Tessaro"_s);
    QGuiApplication::setApplicationDisplayName(u"Tessaro"_s);
    QCoreApplication::setOrganizationName(u"Kestrin"_s);
    QGuiApplication::setDesktopFileName(u"tessaro"_s);
}

void installQtCatalogue(QTranslator &translator)
{
    // An empty translator changes nothing, so it is installed either way.
    [[maybe_unused]] const bool found =
            translator.load(QLocale::system(), u"qtbase"_s, u"_"_s,
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath), QString());
    // Qt keeps only the pointer, so the caller's translator must live as long as the application.
    // Translators installed later are searched first, which puts the program's own texts ahead of
    // Qt's.
    QCoreApplication::installTranslator(&translator);
}

QStringList catalogueCandidates(const QLocale &locale)
{
    if (locale.language() != QLocale::Spanish)
        return {};
    // The more specific name comes first: es_MX gives tessaro_es_MX, then tessaro_es.
    return { u"tessaro_"_s + locale.name(), u"tessaro_es"_s };
}

bool loadCatalogue(QTranslator &translator, const QString &candidate)
{
    if (translator.load(u":/i18n/"_s + candidate + u".qm"_s))
        return true;
    // Here QTranslator appends ".qm" by itself.
    return translator.load(candidate, QCoreApplication::applicationDirPath() + u"/i18n"_s);
}

bool installProgramCatalogue(QTranslator &translator, const QLocale &locale)
{
    const QStringList candidates = catalogueCandidates(locale);
    for (const QString &candidate : candidates) {
        // The first candidate that loads ends the search, so the order of the list is the order of
        // preference.
        if (loadCatalogue(translator, candidate))
            return QCoreApplication::installTranslator(&translator);
    }
    return false;
}

void setWindowIcon()
{
    QGuiApplication::setWindowIcon(QIcon(u":/icons/icon.svg"_s));
}

// A pure function of its arguments: "windows11" with only Arial gives "windowsvista", while
// "fusion" comes back unchanged whatever the fonts.
QString styleWithGlyphs(const QString &style, const QStringList &families)
{
    if (style.compare(u"windows11"_s, Qt::CaseInsensitive) != 0
        || families.contains(u"Segoe Fluent Icons"_s, Qt::CaseInsensitive)
        || families.contains(u"Segoe MDL2 Assets"_s, Qt::CaseInsensitive))
        return style;
    return u"windowsvista"_s;
}

void useStyleWithGlyphs()
{
    const QString style = QApplication::style()->name();
    // Listing the font families is not free; only one style needs them.
    if (styleWithGlyphs(style, {}) == style)
        return;
    const QString usable = styleWithGlyphs(style, QFontDatabase::families());
    if (usable != style)
        QApplication::setStyle(usable);
}

// The fitter is a child of the window and is deleted with it. A second call finds and reuses it,
// so a window never gets two from here.
void fitToScreen(QWidget &window)
{
    auto *fitter = window.findChild<WindowFitter *>(QString(), Qt::FindDirectChildrenOnly);
    if (!fitter)
        fitter = new WindowFitter(&window);
    fitter->fit();
}

} // namespace Startup
