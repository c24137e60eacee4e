// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

#include "addfilestolist.h"
#include "filelistwidget.h"
#include "mainwindow.h"
#include "startup.h"
#include "testhelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTranslator>
#include <QWindow>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

// Run by tst_scale.sh on a real X server with a window manager, at the
// screen size and QT_SCALE_FACTOR that script sets: the window as main()
// builds it, driven by real key presses and mouse clicks through xdotool.
// TESSARO_SCALE_SHOT names the PNG file the screen is saved to once
// "Build Output" is in view.
class tst_Scale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowWithinAvailableArea();
    void tabShowsEveryControl();
    void buildOutputByClick();
    void buildOutputByKeyboard();
    void cleanupTestCase();

private:
    static bool xdotool(const QStringList &arguments);
    QRect visibleArea() const;
    QString describe(const QWidget *control) const;
    bool shown(const QWidget *control, const QSize *need = nullptr) const;
    bool tabTo(QWidget *target);
    void expectBuild(const ModalAnswerer &answerer);

    QTranslator qtTranslator;
    QTranslator programTranslator;
    std::unique_ptr<MainWindow> window;
    QPushButton *buildButton = nullptr;
    QString output;
};

bool tst_Scale::xdotool(const QStringList &arguments)
{
    return QProcess::execute(u"xdotool"_s, arguments) == 0;
}

// Where the window's contents can be seen: the scroll area's view where
// there is one, the window's inside otherwise; in global coordinates.
QRect tst_Scale::visibleArea() const
{
    const auto *area = window->findChild<QScrollArea *>(u"fitScrollArea"_s);
    const QWidget *view = area ? area->viewport() : static_cast<QWidget *>(window.get());
    return QRect(view->mapToGlobal(QPoint(0, 0)), view->size())
            & window->screen()->availableGeometry();
}

QString tst_Scale::describe(const QWidget *control) const
{
    const QRect rect(control->mapToGlobal(QPoint(0, 0)), control->size());
    const QRect view = visibleArea();
    return u"%1 (%2) at %3,%4 %5×%6 in a view at %7,%8 %9×%10"_s
            .arg(control->objectName(), QString::fromLatin1(control->metaObject()->className()))
            .arg(rect.x())
            .arg(rect.y())
            .arg(rect.width())
            .arg(rect.height())
            .arg(view.x())
            .arg(view.y())
            .arg(view.width())
            .arg(view.height());
}

// The whole control can be seen where it fits the view (or, with need, that
// much of it). One larger than the view fills at least half of it that
// way, and shows its text cursor or current item where it has one.
bool tst_Scale::shown(const QWidget *control, const QSize *need) const
{
    const QRect view = visibleArea();
    const QRect rect(control->mapToGlobal(QPoint(0, 0)), control->size());
    const QRect seen = rect & view;
    if (!control->isVisible())
        return false;
    if (need)
        return seen.width() >= need->width() && seen.height() >= need->height();
    const auto enough = [](int seen, int whole, int view) {
        return whole <= view ? seen == whole : seen >= view / 2;
    };
    if (!enough(seen.width(), rect.width(), view.width())
        || !enough(seen.height(), rect.height(), view.height()))
        return false;
    if (rect.width() <= view.width() && rect.height() <= view.height())
        return true;
    const QRect cursor = control->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    return cursor.isNull()
            || view.contains(QRect(control->mapToGlobal(cursor.topLeft()), cursor.size()));
}

// Presses Tab until the target has the focus; false when it never does.
bool tst_Scale::tabTo(QWidget *target)
{
    for (int step = 0; step < 40 && QApplication::focusWidget() != target; ++step) {
        QWidget *before = QApplication::focusWidget();
        if (!xdotool({ u"key"_s, u"Tab"_s })
            || !QTest::qWaitFor([&] { return QApplication::focusWidget() != before; }, 10000))
            return false;
    }
    return QApplication::focusWidget() == target;
}

void tst_Scale::expectBuild(const ModalAnswerer &answerer)
{
    QTRY_VERIFY_WITH_TIMEOUT(!answerer.seen().isEmpty(), 20000);
    QCOMPARE(answerer.seen().first().title, u"Done"_s);
    QVERIFY(answerer.seen().first().text.contains(output));
    QCOMPARE(TestHelpers::readFile(output), QByteArray("one line\n\n"));
    // The window, not the closed box, takes the keys again.
    QTRY_VERIFY_WITH_TIMEOUT(window->isActiveWindow() && QApplication::focusWidget(), 10000);
}

void tst_Scale::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("needs a real X server (tst_scale.sh)");

    // As main() starts.
    Startup::setIdentity();
    Startup::useStyleWithGlyphs();
    Startup::installQtCatalogue(qtTranslator);
    Startup::installProgramCatalogue(programTranslator, QLocale::system());
    Startup::setWindowIcon();
    window = std::make_unique<MainWindow>();
    Startup::fitToScreen(*window);
    window->show();

    QVERIFY(QTest::qWaitForWindowActive(window.get(), 20000));
    // The window manager's frame is known once it has framed the window.
    QTRY_VERIFY_WITH_TIMEOUT(!window->windowHandle()->frameMargins().isNull(), 20000);

    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->text() == u"Build Output"_s)
            buildButton = button;
    }
    QVERIFY(buildButton);
    const QString file = QDir::home().filePath(u"one.txt"_s);
    QVERIFY(TestHelpers::writeFile(file, "one line\n"));
    addFilesToList(window->findChild<FileListWidget *>(u"fileList"_s), { file });
    output = QDir::home().filePath(u"output.txt"_s);
}

void tst_Scale::windowWithinAvailableArea()
{
    const QRect available = window->screen()->availableGeometry();
    // Placing and framing a window are the window manager's, and happen
    // after the window is shown.
    QTRY_VERIFY2_WITH_TIMEOUT(
            available.contains(window->frameGeometry()),
            qPrintable(u"frame %1,%2 %3×%4 on %5×%6"_s.arg(window->frameGeometry().x())
                               .arg(window->frameGeometry().y())
                               .arg(window->frameGeometry().width())
                               .arg(window->frameGeometry().height())
                               .arg(available.width())
                               .arg(available.height())),
            10000);
}

void tst_Scale::tabShowsEveryControl()
{
    auto *progressBar = window->findChild<QProgressBar *>(u"progressBar"_s);
    QVERIFY(progressBar);
    if (!QApplication::focusWidget())
        QVERIFY(xdotool({ u"key"_s, u"Tab"_s }));
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget(), 10000);

    // Once round the window with Tab: each control is in view when it has
    // the focus.
    QList<QWidget *> visited;
    while (!visited.contains(QApplication::focusWidget()) && visited.size() < 40) {
        QWidget *now = QApplication::focusWidget();
        visited.append(now);
        // A view lays out its rows, and so places its current one, only
        // after it has taken the focus.
        QTRY_VERIFY2_WITH_TIMEOUT(shown(now), qPrintable(describe(now)), 5000);
        if (now == buildButton) {
            // The progress bar shares the row: its height and enough of its
            // width to read it.
            const QSize need(qMin(progressBar->minimumSizeHint().width(), visibleArea().width()),
                             progressBar->height());
            QVERIFY2(shown(progressBar, &need), "the progress bar beside \"Build Output\"");
            const QByteArray shot = qgetenv("TESSARO_SCALE_SHOT");
            if (!shot.isEmpty()) {
                // What the screen shows once the scrolled view is drawn.
                window->repaint();
                QVERIFY(window->screen()->grabWindow(0).save(QFile::decodeName(shot)));
            }
        }
        QVERIFY(xdotool({ u"key"_s, u"Tab"_s }));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != now, 10000);
    }
    QVERIFY(visited.contains(buildButton));

    // Tab took in every button, field and check box.
    QList<QWidget *> controls;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        controls.append(button);
    for (QLineEdit *edit : window->findChildren<QLineEdit *>())
        controls.append(edit);
    for (QWidget *control : std::as_const(controls)) {
        if (control->isVisible() && (control->focusPolicy() & Qt::TabFocus))
            QVERIFY2(visited.contains(control), qPrintable(control->objectName()));
    }
}

void tst_Scale::buildOutputByClick()
{
    // Tab brings the button into view; the click is the mouse's own.
    QVERIFY(tabTo(buildButton));
    QVERIFY(shown(buildButton));
    QVERIFY(xdotool({ u"key"_s, u"shift+Tab"_s }));
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != buildButton, 10000);
    QVERIFY(shown(buildButton));
    const QPointF centre = buildButton->mapToGlobal(buildButton->rect().center());
    const QPoint native = (centre * window->devicePixelRatio()).toPoint();

    QFile::remove(output);
    ModalAnswerer answerer;
    QVERIFY(xdotool({ u"mousemove"_s, QString::number(native.x()), QString::number(native.y()),
                      u"click"_s, u"1"_s }));
    expectBuild(answerer);
}

void tst_Scale::buildOutputByKeyboard()
{
    QVERIFY(xdotool({ u"key"_s, u"shift+Tab"_s }));
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() != buildButton, 10000);
    QVERIFY(tabTo(buildButton));
    QVERIFY(shown(buildButton));

    QFile::remove(output);
    ModalAnswerer answerer;
    QVERIFY(xdotool({ u"key"_s, u"space"_s }));
    expectBuild(answerer);
}

void tst_Scale::cleanupTestCase()
{
    window.reset();
}

QTEST_MAIN(tst_Scale)
#include "tst_scale.moc"
