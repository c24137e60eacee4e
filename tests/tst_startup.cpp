// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

#include "addfilestolist.h"
#include "filelistwidget.h"
#include "mainwindow.h"
#include "startup.h"
#include "testhelpers.h"
#include "windowfitter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using namespace Qt::StringLiterals;

// Registration functions of the embedded catalogue bundle.
int qInitResources_tessaro_i18n();
// Unregistering takes the files under :/i18n/ away from the whole process, so a test that calls
// this has to register them again before it ends.
int qCleanupResources_tessaro_i18n();

// Start-up as main() runs it, one step at a time.
class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order of declaration, in one process, so identity,
    // translators, style and environment set by one are still there for the next. A slot named
    // with _data only supplies the rows for the slot it is named after.
    void identity();
    void qtCatalogueAlwaysInstalled();
    void candidates_data();
    void candidates();
    void programCatalogue_data();
    void programCatalogue();
    void diskCatalogueOnlyWhenNotEmbedded();
    void windowIcon();
    void styleWithGlyphs_data();
    void styleWithGlyphs();
    void styleInUseDrawsItsGlyphs();
    void fitToScreen();
    void folderDialogFitsScreen();

private:
    // Looks the text up anew at each call. With no installed translator that knows it, the source
    // text "Clear" comes back, so the result tells which catalogue is in force.
    static QString clearText() { return QCoreApplication::translate("MainWindow", "Clear"); }
};

void tst_Startup::identity()
{
    Startup::setIdentity();
    QCOMPARE(QCoreApplication::applicationName(), u"Tessaro"_s);
    QCOMPARE(QGuiApplication::applicationDisplayName(), u"Tessaro"_s);
    QCOMPARE(QCoreApplication::organizationName(), u"Kestrin"_s);
    QCOMPARE(QGuiApplication::desktopFileName(), u"tessaro"_s);
}

void tst_Startup::qtCatalogueAlwaysInstalled()
{
    // Under the test's C locale there is no "qtbase" catalogue to find; the
    // translator is installed all the same.
    QTranslator translator;
    Startup::installQtCatalogue(translator);
    QVERIFY(translator.isEmpty());
    // removeTranslator() returns true only for a translator that was in the application's list, so
    // this line proves the installation.
    QVERIFY(QCoreApplication::removeTranslator(&translator));
}

void tst_Startup::candidates_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("expected");

    // The name with the territory comes before the one with the language alone, and the comparison
    // is of ordered lists, so swapping the two fails.
    QTest::newRow("es_ES") << u"es_ES"_s << QStringList { u"tessaro_es_ES"_s, u"tessaro_es"_s };
    QTest::newRow("es_MX") << u"es_MX"_s << QStringList { u"tessaro_es_MX"_s, u"tessaro_es"_s };
    QTest::newRow("es_AR") << u"es_AR"_s << QStringList { u"tessaro_es_AR"_s, u"tessaro_es"_s };
    // Catalan, Basque and Galician share the territory ES with es_ES and still get no candidates:
    // the choice must go by language, not by country.
    for (const char *other : { "en_US", "de_DE", "ca_ES", "eu_ES", "gl_ES", "C" })
        QTest::newRow(other) << QString::fromLatin1(other) << QStringList {};
}

void tst_Startup::candidates()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, expected);
    QCOMPARE(Startup::catalogueCandidates(QLocale(locale)), expected);
}

void tst_Startup::programCatalogue_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("installed");

    for (const char *spanish : { "es_ES", "es_MX", "es_AR", "es_US" })
        QTest::newRow(spanish) << QString::fromLatin1(spanish) << true;
    for (const char *other : { "en_US", "de_DE", "ca_ES", "eu_ES", "gl_ES" })
        QTest::newRow(other) << QString::fromLatin1(other) << false;
}

void tst_Startup::programCatalogue()
{
    QFETCH(QString, locale);
    QFETCH(bool, installed);

    QTranslator translator;
    QCOMPARE(Startup::installProgramCatalogue(translator, QLocale(locale)), installed);
    QCOMPARE(clearText(), installed ? u"Limpiar"_s : u"Clear"_s);
    // The return value and the real state must agree: where installProgramCatalogue() reported
    // false, there must be nothing to remove. Removal also lets the next row start from the source
    // text.
    QCOMPARE(QCoreApplication::removeTranslator(&translator), installed);
    QCOMPARE(clearText(), u"Clear"_s);
}

void tst_Startup::diskCatalogueOnlyWhenNotEmbedded()
{
    const QString folder = QCoreApplication::applicationDirPath() + u"/i18n"_s;
    QVERIFY(QDir().mkpath(folder));
    const QString fixture = QStringLiteral(TESSARO_DISK_QM);
    // QFile::copy() refuses to overwrite, so a file left by an earlier run is removed first. A
    // failed removal does no harm by itself; the result of the copy decides.
    const auto place = [&](const QString &name) {
        QFile::remove(folder + u'/' + name);
        return QFile::copy(fixture, folder + u'/' + name);
    };
    // Both names get the same fixture, whose text for "Clear" differs from the embedded one, so
    // the translated word alone shows where a catalogue came from.
    QVERIFY(place(u"tessaro_zz.qm"_s));
    QVERIFY(place(u"tessaro_es.qm"_s));
    // A failing QVERIFY or QCOMPARE returns from the function at once; the guard then still
    // removes the folder, which would otherwise feed disk catalogues to later runs.
    const auto cleanup = qScopeGuard([&] { QDir(folder).removeRecursively(); });

    // A candidate that is not embedded is read from beside the executable.
    {
        QTranslator translator;
        QVERIFY(Startup::loadCatalogue(translator, u"tessaro_zz"_s));
        // The translator is asked directly, so the check does not depend on its being installed in
        // the application.
        QCOMPARE(translator.translate("MainWindow", "Clear"), u"Limpiar (desde el disco)"_s);
        QCOMPARE(translator.filePath(), QFileInfo(folder + u"/tessaro_zz.qm"_s).filePath());
    }
    // An embedded one wins over the same name on disk.
    {
        QTranslator translator;
        QVERIFY(Startup::installProgramCatalogue(translator, QLocale(u"es_ES"_s)));
        QCOMPARE(clearText(), u"Limpiar"_s);
        // A path starting with ":/" lies in the resource system, which rules out the tessaro_es.qm
        // placed on disk above.
        QVERIFY(translator.filePath().startsWith(u":/i18n/"_s));
        QCoreApplication::removeTranslator(&translator);
    }
    // Without the embedded catalogues, a Spanish locale falls back to disk.
    QVERIFY(qCleanupResources_tessaro_i18n());
    QVERIFY(!QFile::exists(u":/i18n/tessaro_es.qm"_s));
    {
        QTranslator translator;
        // The candidates for es_MX are tessaro_es_MX, then tessaro_es. Only the second was placed
        // in the folder, so success here also shows that a missing first candidate does not end
        // the search.
        QVERIFY(Startup::installProgramCatalogue(translator, QLocale(u"es_MX"_s)));
        QCOMPARE(clearText(), u"Limpiar (desde el disco)"_s);
        QCoreApplication::removeTranslator(&translator);
    }
    // The folder goes while the embedded catalogues are still unregistered, which leaves neither
    // source. The guard's later removal then finds nothing to do.
    QDir(folder).removeRecursively();
    {
        QTranslator translator;
        QVERIFY(!Startup::installProgramCatalogue(translator, QLocale(u"es_MX"_s)));
        QCOMPARE(clearText(), u"Clear"_s);
    }
    // Registered again here so that the slots that follow have the embedded catalogues.
    QVERIFY(qInitResources_tessaro_i18n());
    QVERIFY(QFile::exists(u":/i18n/tessaro_es.qm"_s));
}

void tst_Startup::windowIcon()
{
    Startup::setWindowIcon();
    const QIcon icon = QGuiApplication::windowIcon();
    QVERIFY(!icon.isNull());
    const QImage image = icon.pixmap(QSize(181, 181)).toImage();
    QVERIFY(!image.isNull());
    bool white = false, cap = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // QColor::rgb() reports every colour as opaque, so alpha is tested separately; a
            // transparent white pixel would count otherwise. Blended edge pixels match neither
            // exact colour.
            white = white || (c.alpha() == 255 && c.rgb() == qRgb(0xFF, 0xFF, 0xFF));
            cap = cap || (c.alpha() == 255 && c.rgb() == qRgb(0x0E, 0xA5, 0xE9));
        }
    }
    QVERIFY2(white, "the bottle's white body is drawn");
    QVERIFY2(cap, "the #0EA5E9 cap is drawn");
}

void tst_Startup::styleWithGlyphs_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<QString>("expected");

    // The font families are passed in as a list, so these rows give the same result on any
    // platform, whatever fonts it has.
    const QStringList plain { u"Arial"_s, u"Tahoma"_s };
    QTest::newRow("windows11 without its icon font")
            << u"windows11"_s << plain << u"windowsvista"_s;
    QTest::newRow("windows11 with Segoe Fluent Icons")
            << u"windows11"_s << (plain + QStringList { u"Segoe Fluent Icons"_s })
            << u"windows11"_s;
    // Either icon font is enough by itself; the row above has only the other one.
    QTest::newRow("windows11 with Segoe MDL2 Assets")
            << u"windows11"_s << (plain + QStringList { u"Segoe MDL2 Assets"_s }) << u"windows11"_s;
    QTest::newRow("windowsvista draws its own") << u"windowsvista"_s << plain << u"windowsvista"_s;
    // With no families at all fusion is still kept: the list matters only for windows11.
    QTest::newRow("fusion draws its own") << u"fusion"_s << QStringList() << u"fusion"_s;
}

void tst_Startup::styleWithGlyphs()
{
    QFETCH(QString, style);
    QFETCH(QStringList, families);
    QFETCH(QString, expected);
    QCOMPARE(Startup::styleWithGlyphs(style, families), expected);
}

// Where Qt has the windows11 style, start-up keeps it only with its icon
// font at hand (so it stays on Windows 11 and goes under Wine).
void tst_Startup::styleInUseDrawsItsGlyphs()
{
    // The style belongs to the whole application, so it is put back at the end for the window
    // tests that follow.
    const QString before = QApplication::style()->name();
    if (!QStyleFactory::keys().contains(u"windows11"_s, Qt::CaseInsensitive))
        QSKIP("this Qt has no windows11 style");
    QApplication::setStyle(u"windows11"_s);
    QCOMPARE(QApplication::style()->name(), u"windows11"_s);
    Startup::useStyleWithGlyphs();
    const QStringList families = QFontDatabase::families();
    // The expected style is worked out from the fonts of the machine running the test, so both
    // outcomes are valid.
    const bool iconFont = families.contains(u"Segoe Fluent Icons"_s, Qt::CaseInsensitive)
            || families.contains(u"Segoe MDL2 Assets"_s, Qt::CaseInsensitive);
    QCOMPARE(QApplication::style()->name(), iconFont ? u"windows11"_s : u"windowsvista"_s);
    QApplication::setStyle(before);
}

// Run under several screen sizes and scale factors (see the CTest
// entries): the window is built at its designed size and only shrinks where
// the screen is smaller; its contents scroll only where the screen is
// smaller than their minimum size. Every control, and the status line after
// a build into a deep folder, is then on screen, or comes into view when it
// takes the focus (or, for the progress bar, when scrolled to).
void tst_Startup::fitToScreen()
{
    // Declared before the window, so the folder outlives it. HOME is changed before the window is
    // built, so that anything its constructor derives from HOME already points here.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    MainWindow window;
    QCOMPARE(window.size(), QSize(1040, 640));
    // Taken before fitting, which may put a scroll area in its place as the central widget. The
    // minimum size is read now for the same reason.
    QWidget *const designed = window.centralWidget();
    const QSize minimum = designed->minimumSizeHint();

    const QRect available = window.screen()->availableGeometry();
    const int titleBar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    Startup::fitToScreen(window);
    // With a title bar of 24 pixels, for example, the designed size must survive on 1048 by 672
    // available pixels or more. Below that, at least one side has to shrink.
    if (available.width() >= 1040 + 8 && available.height() >= 640 + titleBar + 8)
        QCOMPARE(window.size(), QSize(1040, 640));
    else
        QVERIFY(window.width() < 1040 || window.height() < 640);

    const auto *fitter = window.findChild<WindowFitter *>();
    QVERIFY(fitter);
    const QSize room = fitter->room();
    QVERIFY(room.width() <= available.width() && room.height() < available.height());
    // One direction is enough: contents needing 700 by 500 in a room of 800 by 480 are cramped by
    // height alone, and must scroll.
    const bool cramped = minimum.width() > room.width() || minimum.height() > room.height();
    auto *scrollArea = window.findChild<QScrollArea *>(u"fitScrollArea"_s);
    if (cramped) {
        QVERIFY(scrollArea);
        QCOMPARE(window.centralWidget(), scrollArea);
        QCOMPARE(scrollArea->widget(), designed);
    } else {
        // Nothing above the designed contents.
        QCOMPARE(scrollArea, nullptr);
        QCOMPARE(window.centralWidget(), designed);
        QVERIFY(qobject_cast<QSplitter *>(designed->layout()->itemAt(1)->widget()));
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QString deep = home.filePath(u"out"_s);
    // Each round adds seven characters, so a shorter path ends up between 200 and 206 long.
    while (deep.size() < 200)
        deep += u"/deeper"_s;
    window.findChild<QLineEdit *>(u"outDirEdit"_s)->setText(deep);
    QVERIFY(TestHelpers::writeFile(home.filePath(u"a.txt"_s), "a"));
    addFilesToList(window.findChild<FileListWidget *>(u"fileList"_s),
                   { home.filePath(u"a.txt"_s) });
    {
        // Has to exist before the build is invoked, since the box it answers is modal and holds up
        // the call until closed.
        ModalAnswerer answerer;
        TestHelpers::invoke(&window, "onBuild");
        QCOMPARE(answerer.seen().first().title, u"Done"_s);
    }
    QCoreApplication::processEvents();
    if (scrollArea) {
        // Focus moves only in the active window; the closed box may have
        // left none active, where a user's click would.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

    // Read after the build, so that a window widened by the long path would be caught.
    const QRect onScreen = window.frameGeometry();
    QVERIFY2(available.contains(onScreen), "the window, frame and all, fits the screen");
    QList<QWidget *> controls;
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>())
        controls.append(button);
    for (QLineEdit *edit : window.findChildren<QLineEdit *>())
        controls.append(edit);
    controls.append(window.findChild<QProgressBar *>(u"progressBar"_s));
    controls.append(window.findChild<FileListWidget *>(u"fileList"_s));
    for (QWidget *control : std::as_const(controls)) {
        if (!control->isVisible())
            continue; // scroll bar buttons and the like
        const QRect global(control->mapToGlobal(QPoint(0, 0)), control->size());
        if (!scrollArea) {
            QVERIFY2(onScreen.contains(global), qPrintable(control->objectName()));
            continue;
        }
        if (control->focusPolicy() == Qt::NoFocus)
            scrollArea->ensureWidgetVisible(control);
        else
            control->setFocus(Qt::TabFocusReason);
        const QWidget *viewport = scrollArea->viewport();
        const QRect view(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
        // Without this, a control could lie inside the view and still be off the screen.
        QVERIFY(onScreen.contains(view));
        const QRect shown(control->mapToGlobal(QPoint(0, 0)), control->size());
        const QRect seen = shown & view;
        // All of it, or as much as the view holds where it is larger.
        QVERIFY2(seen.width() >= qMin(shown.width(), view.width()),
                 qPrintable(control->objectName()));
        QVERIFY2(seen.height() >= qMin(shown.height(), view.height()),
                 qPrintable(control->objectName()));
    }
}

// "Browse…" opens a folder dialog that lies within the screen, frame and
// all, with each of its buttons on it, and not squeezed below the size its
// own layout needs.
void tst_Startup::folderDialogFitsScreen()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    MainWindow window;
    Startup::fitToScreen(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();

    // A failing QVERIFY inside the lambda leaves only the lambda. This flag, set on its last line,
    // tells the test that every check was reached.
    bool checked = false;
    bool native = false;
    ModalAnswerer answerer;
    // Queued before the dialog is opened, because the call that opens it does not return until the
    // dialog closes.
    answerer.queue([&](QWidget *modal) {
        // Cancels on every way out, failed checks included; a dialog left open would keep the test
        // waiting.
        const auto cancelAnyway = qScopeGuard([modal] { ModalAnswerer::cancel()(modal); });
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        // The platform's own dialog (Windows) keeps itself on screen.
        native = dialog->testAttribute(Qt::WA_DontShowOnScreen);
        if (native)
            return;
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The fit after the frame is known is queued behind the exposure.
        QCoreApplication::processEvents();
        const QRect frame = dialog->frameGeometry();
        QVERIFY2(available.contains(frame),
                 qPrintable(u"dialog %1,%2 %3x%4 on a screen of %5x%6"_s.arg(frame.x())
                                    .arg(frame.y())
                                    .arg(frame.width())
                                    .arg(frame.height())
                                    .arg(available.width())
                                    .arg(available.height())));
        // The larger of both minimums on each side: 400 by 300 and 450 by 200 give 450 by 300.
        const QSize needed = dialog->minimumSizeHint().expandedTo(dialog->minimumSize());
        QVERIFY(dialog->width() >= needed.width() && dialog->height() >= needed.height());
        auto *box = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(box);
        const QList<QAbstractButton *> buttons = box->buttons();
        // The loop below would pass without checking anything if the list were empty.
        QVERIFY(buttons.size() >= 2);
        for (const QAbstractButton *button : buttons) {
            QVERIFY(button->isVisible());
            const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
            // Both are needed: a button may be on the screen and yet be cut off by the dialog's
            // edge.
            QVERIFY2(frame.contains(global) && available.contains(global),
                     qPrintable(button->text()));
        }
        checked = true;
    });
    const auto *outDir = window.findChild<QLineEdit *>(u"outDirEdit"_s);
    const QString before = outDir->text();
    TestHelpers::invoke(&window, "onBrowseOutDir");
    QCOMPARE(answerer.seen().size(), 1);
    // Cancelling must leave the folder as it was. This comes before the skip, so it holds for the
    // platform's dialog too.
    QCOMPARE(outDir->text(), before);
    if (native)
        QSKIP("the platform shows its own folder dialog here");
    QVERIFY(checked);
}

// Supplies a main() that creates the QApplication but runs none of the program's start-up, so each
// test calls the Startup steps it needs.
QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
