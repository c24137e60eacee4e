// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

#include "windowfitter.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

using namespace Qt::StringLiterals;

// A main window whose contents claim the given minimum size: a column of
// push buttons around a line edit as wide as the contents.
class Fixture
{
public:
    explicit Fixture(QSize minimum, int buttons = 4)
    {
        window.resize(500, 400);
        contents = new QWidget(&window);
        contents->setObjectName(u"contents"_s);
        auto *layout = new QVBoxLayout(contents);
        for (int i = 0; i < buttons; ++i) {
            auto *button = new QPushButton(u"Button %1"_s.arg(i));
            button->setObjectName(u"button%1"_s.arg(i));
            layout->addWidget(button);
            if (i == buttons / 2) {
                auto *edit = new QLineEdit(u"a line of text"_s);
                edit->setObjectName(u"edit"_s);
                layout->addWidget(edit);
            }
        }
        contents->setMinimumSize(minimum);
        window.setCentralWidget(contents);
    }

    // The widgets that Tab visits, in the order it visits them.
    QStringList tabChain() const
    {
        QStringList names;
        const QWidget *widget = &window;
        do {
            widget = widget->nextInFocusChain();
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(&window))
                names.append(widget->objectName());
        } while (widget != &window);
        return names;
    }

    QMainWindow window;
    QWidget *contents;
};

class tst_WindowFitter : public QObject
{
    Q_OBJECT

private slots:
    void wrapsOnlyWhenCramped_data();
    void wrapsOnlyWhenCramped();
    void contentsComeBackOut();
    void focusScrollsIntoView();
    void tabOrderUnchanged();
    void followsTheScreen();
};

void tst_WindowFitter::wrapsOnlyWhenCramped_data()
{
    // Sizes are given against the room the screen leaves (the offscreen
    // platform's screen, without a known frame): the contents' minimum and
    // the window's size before fitting.
    QTest::addColumn<QSize>("minimumOverRoom");
    QTest::addColumn<QSize>("sizeOverRoom");
    QTest::addColumn<bool>("scrolls");

    QTest::newRow("fits") << QSize(-300, -300) << QSize(-100, -100) << false;
    QTest::newRow("fits exactly") << QSize(0, 0) << QSize(0, 0) << false;
    QTest::newRow("fits, window larger than the room")
            << QSize(-300, -300) << QSize(200, 100) << false;
    QTest::newRow("one pixel too wide") << QSize(1, -300) << QSize(-100, -100) << true;
    QTest::newRow("one pixel too tall") << QSize(-300, 1) << QSize(-100, -100) << true;
    QTest::newRow("both, window larger") << QSize(200, 200) << QSize(300, 300) << true;
}

void tst_WindowFitter::wrapsOnlyWhenCramped()
{
    QFETCH(QSize, minimumOverRoom);
    QFETCH(QSize, sizeOverRoom);
    QFETCH(bool, scrolls);

    Fixture fixture(QSize(1, 1));
    WindowFitter fitter(&fixture.window);
    const QSize room = fitter.room();
    const QSize minimum = room + minimumOverRoom;
    fixture.contents->setMinimumSize(minimum);
    fixture.window.resize(room + sizeOverRoom);
    fitter.fit();

    if (!scrolls) {
        QCOMPARE(fitter.scrollArea(), nullptr);
        QCOMPARE(fixture.window.centralWidget(), fixture.contents);
        QCOMPARE(fixture.window.size(), (room + sizeOverRoom).boundedTo(room));
        QVERIFY(!fixture.contents->autoFillBackground());
        return;
    }
    QScrollArea *area = fitter.scrollArea();
    QVERIFY(area);
    QCOMPARE(fixture.window.centralWidget(), area);
    QCOMPARE(area->widget(), fixture.contents);
    QCOMPARE(area->focusPolicy(), Qt::NoFocus);
    QVERIFY(area->widgetResizable());
    QCOMPARE(fixture.window.size(), (room + sizeOverRoom).boundedTo(room));
    // The contents keep their minimum: the scroll bars make up the rest.
    fixture.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
    QVERIFY(fixture.contents->width() >= minimum.width());
    QVERIFY(fixture.contents->height() >= minimum.height());
    QCOMPARE(area->horizontalScrollBar()->isVisible(), minimum.width() > area->viewport()->width());
    QCOMPARE(area->verticalScrollBar()->isVisible(), minimum.height() > area->viewport()->height());
}

void tst_WindowFitter::contentsComeBackOut()
{
    Fixture fixture(QSize(2000, 2000));
    WindowFitter fitter(&fixture.window);
    fitter.fit();
    fixture.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    auto *edit = fixture.window.findChild<QLineEdit *>(u"edit"_s);
    edit->setFocus();
    QPointer<QScrollArea> area = fitter.scrollArea();
    QVERIFY(area);

    // As on a larger screen: the contents fit, and come out of the scroll
    // area as they were, focus and all.
    fixture.contents->setMinimumSize(300, 200);
    fitter.fit();
    QCOMPARE(fitter.scrollArea(), nullptr);
    QCOMPARE(fixture.window.centralWidget(), fixture.contents);
    QCOMPARE(fixture.contents->parentWidget(), &fixture.window);
    QVERIFY(fixture.contents->isVisible());
    QVERIFY(!fixture.contents->autoFillBackground());
    QCOMPARE(QApplication::focusWidget(), edit);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(area.isNull());

    // And go back in when the room shrinks again.
    fixture.contents->setMinimumSize(2000, 2000);
    fitter.fit();
    QVERIFY(fitter.scrollArea());
    QCOMPARE(fitter.scrollArea()->widget(), fixture.contents);
    QCOMPARE(QApplication::focusWidget(), edit);
}

void tst_WindowFitter::focusScrollsIntoView()
{
    Fixture fixture(QSize(2000, 2000), 30);
    WindowFitter fitter(&fixture.window);
    fitter.fit();
    fixture.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&fixture.window));
    QScrollArea *area = fitter.scrollArea();
    QVERIFY(area);
    QWidget *viewport = area->viewport();

    // Every control in turn, from the bottom up and back down, whether Tab
    // or a click or the program gave it the focus.
    QList<QWidget *> controls;
    for (QWidget *child : fixture.contents->findChildren<QWidget *>())
        controls.append(child);
    QVERIFY(controls.size() > 30);
    for (const auto &order : { controls, QList<QWidget *>(controls.rbegin(), controls.rend()) }) {
        for (QWidget *control : order) {
            control->setFocus();
            QCOMPARE(QApplication::focusWidget(), control);
            const QRect seen(control->mapTo(viewport, QPoint(0, 0)), control->size());
            const QRect shown = seen & viewport->rect();
            const QString what = control->objectName();
            // The whole control where it fits; as much as the view holds
            // where it does not (the line edit is wider than the view).
            QVERIFY2(shown.width() >= qMin(seen.width(), viewport->width()), qPrintable(what));
            QVERIFY2(shown.height() >= qMin(seen.height(), viewport->height()), qPrintable(what));
        }
    }
}

void tst_WindowFitter::tabOrderUnchanged()
{
    Fixture plain(QSize(400, 300));
    Fixture cramped(QSize(2000, 2000));
    WindowFitter fitter(&cramped.window);
    fitter.fit();
    QVERIFY(fitter.scrollArea());
    const QStringList expected = plain.tabChain();
    QCOMPARE(expected.size(), 5);
    QCOMPARE(cramped.tabChain(), expected);

    // Tab itself goes from control to control, the scroll area never
    // taking the focus on the way.
    cramped.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&cramped.window));
    cramped.window.findChild<QWidget *>(expected.first())->setFocus();
    QStringList visited { QApplication::focusWidget()->objectName() };
    for (qsizetype i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(visited, expected);
}

// The screen's available area changing, or the window moving to another
// screen, fits the window again. The offscreen screen cannot shrink: the
// contents grow instead.
void tst_WindowFitter::followsTheScreen()
{
    Fixture fixture(QSize(300, 200));
    WindowFitter fitter(&fixture.window);
    fitter.fit();
    fixture.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.window));
    QCOMPARE(fitter.scrollArea(), nullptr);
    QScreen *screen = fixture.window.screen();

    fixture.contents->setMinimumSize(2000, 2000);
    emit screen->availableGeometryChanged(screen->availableGeometry());
    QVERIFY(fitter.scrollArea());
    QVERIFY(fixture.window.width() <= fitter.room().width());
    QVERIFY(fixture.window.height() <= fitter.room().height());

    fixture.contents->setMinimumSize(300, 200);
    emit fixture.window.windowHandle()->screenChanged(screen);
    QCOMPARE(fitter.scrollArea(), nullptr);
    QCOMPARE(fixture.window.centralWidget(), fixture.contents);
}

QTEST_MAIN(tst_WindowFitter)
#include "tst_windowfitter.moc"
