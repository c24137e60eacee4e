// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

#include "addfilestolist.h"
#include "filelistwidget.h"
#include "jsonfieldpaste.h"
#include "mainwindow.h"
#include "testhelpers.h"

#include <QAccessible>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace Qt::StringLiterals;
using TestHelpers::rows;

class tst_JsonImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void import_data();
    void import();
    void dialogTexts();
    void dialogField();
    void hundredThousandPaths_data();
    void hundredThousandPaths();
    void badDocuments_data();
    void badDocuments();
    void longLinesBrokenBetweenElements_data();
    void longLinesBrokenBetweenElements();
    void everyCharacterAsWritten_data();
    void everyCharacterAsWritten();
    void holdableKeepsTheString_data();
    void holdableKeepsTheString();
    void mistypedTextKept_data();
    void mistypedTextKept();
    void everyWayInOneText_data();
    void everyWayInOneText();
    void keyboardMenu_data();
    void keyboardMenu();

private:
    // Joins the name to the test folder and does not check that it exists, so it also serves for
    // paths of missing files.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Runs one import with an answer for the first window only, and returns what was seen in the
    // order the windows opened.
    QList<ModalAnswerer::Seen> run(const ModalAnswerer::Answer &answer);

    QTemporaryDir m_dir;
    QScopedPointer<MainWindow> m_window;
    // Owned by the window, so it is valid only from init() to cleanup().
    FileListWidget *m_list = nullptr;
};

void tst_JsonImport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("HOME", QFile::encodeName(m_dir.path()));
    for (const char *name : { "a.txt", "b.txt", "c.txt", " spaced.txt ", "dir/d.txt" })
        QVERIFY(TestHelpers::writeFile(path(QString::fromLatin1(name)), name));
    QVERIFY(TestHelpers::writeFile(path(u"ñandú €.txt"_s), "x"));
    QVERIFY(TestHelpers::writeFile(path(u"my file.txt"_s), "x"));
    QVERIFY(QDir().mkpath(path(u"folder"_s)));
}

void tst_JsonImport::init()
{
    m_window.reset(new MainWindow);
    m_list = m_window->findChild<FileListWidget *>(u"fileList"_s);
    QVERIFY(m_list);
    // With a row already there, each test also shows that an import keeps what is listed and adds
    // behind it.
    addFilesToList(m_list, { path(u"c.txt"_s) }); // one row listed beforehand
}

void tst_JsonImport::cleanup()
{
    // Deletes the list along with the window. init() has to set both again before the next use.
    m_window.reset();
}

QList<ModalAnswerer::Seen> tst_JsonImport::run(const ModalAnswerer::Answer &answer)
{
    ModalAnswerer answerer;
    answerer.queue(answer);
    // The dialogs are modal, so this returns only once they are finished, and the record below is
    // complete.
    TestHelpers::invoke(m_window.get(), "onAddFromJson");
    return answerer.seen();
}

void tst_JsonImport::import_data()
{
    QTest::addColumn<QString>("text"); // {d} stands for the test folder
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QStringList>("added"); // names under the test folder
    QTest::addColumn<QString>("boxText"); // empty: no box

    const QString shape = u"Must be an array of paths or {\"files\": [...]}."_s;
    QTest::newRow("array of paths") << u"[\"{d}/a.txt\", \"{d}/b.txt\"]"_s << false
                                    << QStringList { u"a.txt"_s, u"b.txt"_s } << QString();
    QTest::newRow("object with files")
            << u"{\"name\": 1, \"files\": [\"{d}/b.txt\", \"{d}/a.txt\"]}"_s << false
            << QStringList { u"b.txt"_s, u"a.txt"_s } << QString();
    for (const char *value : { "\"{d}/a.txt\"", "3", "null", "{\"x\": [\"{d}/a.txt\"]}", "true" })
        QTest::addRow("files as %s", value) << u"{\"files\": %1}"_s.arg(QString::fromLatin1(value))
                                            << false << QStringList {} << QString();
    QTest::newRow("empty array") << u"[]"_s << false << QStringList {} << QString();
    QTest::newRow("empty files array")
            << u"{\"files\": []}"_s << false << QStringList {} << QString();
    QTest::newRow("empty object") << u"{}"_s << false << QStringList {} << shape;
    QTest::newRow("other member name")
            << u"{\"paths\": [\"{d}/a.txt\"]}"_s << false << QStringList {} << shape;
    QTest::newRow("Files in other case")
            << u"{\"Files\": [\"{d}/a.txt\"]}"_s << false << QStringList {} << shape;
    // The parser refuses a lone string itself, so the box carries its
    // description rather than the shape message.
    QTest::newRow("top-level string")
            << u"\"{d}/a.txt\""_s << false << QStringList {} << u"illegal value"_s;
    QTest::newRow("numbers and booleans")
            << u"[1, 2.5, true, false, null, [], {}]"_s << false << QStringList {} << QString();
    QTest::newRow("mixed valid, invalid, missing, folder")
            << u"[\"{d}/b.txt\", 7, \"{d}/missing.txt\", \"{d}/folder\", \"\", \"{d}/a.txt\"]"_s
            << false << QStringList { u"b.txt"_s, u"a.txt"_s } << QString();
    QTest::newRow("repeats and already listed")
            << u"[\"{d}/a.txt\", \"{d}/c.txt\", \"{d}/a.txt\", \"{d}/dir/../a.txt\"]"_s << false
            << QStringList { u"a.txt"_s } << QString();
#ifdef Q_OS_WIN
    // Windows reads the text without its trailing space, as a file that is
    // not there; the file " spaced.txt " is reached only through "\\?\".
    QTest::newRow("spaces around a path read as Windows reads them")
            << u"[\"{d}/ spaced.txt \"]"_s << false << QStringList {} << QString();
#else
    QTest::newRow("spaces around a path kept") << u"[\"{d}/ spaced.txt \"]"_s << false
                                               << QStringList { u" spaced.txt "_s } << QString();
#endif
    QTest::newRow("spaces around a path that only exists trimmed")
            << u"[\" {d}/a.txt\"]"_s << false << QStringList {} << QString();
    QTest::newRow("white space around a valid document")
            << u"\n\t  [\"{d}/dir/d.txt\"]  \n\n"_s << false << QStringList { u"dir/d.txt"_s }
            << QString();
    QTest::newRow("white space only") << u" \n\t \n"_s << false << QStringList {} << QString();
    QTest::newRow("nothing entered") << QString() << false << QStringList {} << QString();
    QTest::newRow("cancel") << u"[\"{d}/a.txt\"]"_s << true << QStringList {} << QString();
    // The parser's description of a document that ends inside an array
    // changed in 6.9 (measured on 6.4.2, 6.8.2 and 6.11.2).
#if QT_VERSION >= QT_VERSION_CHECK(6, 9, 0)
    const QString unterminated = u"unterminated array"_s;
#else
    const QString unterminated = u"unterminated string"_s;
#endif
    QTest::newRow("missing closing bracket")
            << u"[\"{d}/a.txt\""_s << false << QStringList {} << unterminated;
    // "\u" must start a code point, and no other escape than JSON's is
    // read as the letter after the backslash, as Qt's reader would.
    QTest::newRow("single backslashes") << u"[\"C:\\users\\me\\a.txt\"]"_s << false
                                        << QStringList {} << u"invalid escape sequence"_s;
    QTest::newRow("single backslashes that Qt reads as letters")
            << u"[\"{d}\\/\\a.txt\"]"_s << false << QStringList {} << u"invalid escape sequence"_s;
    QTest::newRow("doubled backslashes")
            << u"[\"C:\\\\Users\\\\me\\\\a.txt\"]"_s << false << QStringList {} << QString();
#ifdef Q_OS_WIN
    // {dw}: the test folder in Windows' own spelling, backslashes doubled.
    QTest::newRow("doubled backslashes, an existing file")
            << u"[\"{dw}\\\\a.txt\"]"_s << false << QStringList { u"a.txt"_s } << QString();
    // Windows opens b.txt for a text that ends in a space.
    QTest::newRow("a space at the end of an existing file")
            << u"[\"{dw}\\\\b.txt \"]"_s << false << QStringList { u"b.txt"_s } << QString();
#endif
    QTest::newRow("non-ASCII path")
            << u"[\"{d}/ñandú €.txt\"]"_s << false << QStringList { u"ñandú €.txt"_s } << QString();
    QTest::newRow("escaped non-ASCII path") << u"[\"{d}/\\u00f1and\\u00fa \\u20ac.txt\"]"_s << false
                                            << QStringList { u"ñandú €.txt"_s } << QString();
    // The system would read the name only up to the NUL: a file of that
    // shorter name must not be listed again, nor one that is not listed.
    QTest::newRow("NUL inside a path")
            << u"[\"{d}/c.txt\\u0000.png\", \"{d}/a.txt\\u0000\", \"{d}/b.txt\\u0000x\"]"_s << false
            << QStringList {} << QString();
    QTest::newRow("trailing garbage") << u"[\"{d}/a.txt\"] x"_s << false << QStringList {}
                                      << u"garbage at the end of the document"_s;
}

void tst_JsonImport::import()
{
    QFETCH(QString, text);
    QFETCH(bool, cancel);
    QFETCH(QStringList, added);
    QFETCH(QString, boxText);

    // A single backslash would start an escape inside a JSON string, so each one in the native
    // path is doubled: C:\tmp is written as C:\\tmp.
    text.replace(u"{dw}"_s, QDir::toNativeSeparators(m_dir.path()).replace(u"\\"_s, u"\\\\"_s));
    text.replace(u"{d}"_s, m_dir.path());
    const auto seen = run(cancel ? ModalAnswerer::cancel() : ModalAnswerer::typeText(text));

    // The row from init() comes first, followed by the added files in the order the data row names
    // them.
    QStringList expected { path(u"c.txt"_s) };
    for (const QString &name : std::as_const(added))
        expected.append(path(name));
    QCOMPARE(rows(m_list), expected);

    QCOMPARE(seen.first().className, u"QInputDialog"_s);
    // An empty box text means the import ended with the first dialog, so a second window of any
    // kind is a failure.
    if (boxText.isEmpty()) {
        QCOMPARE(seen.size(), 1);
        return;
    }
    // The box, and then the dialog again for the text to be mended.
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen.at(1).className, u"QMessageBox"_s);
    QCOMPARE(seen.at(1).title, u"Invalid JSON"_s);
    QCOMPARE(seen.at(1).text, boxText);
    QCOMPARE(seen.at(2).className, u"QInputDialog"_s);
    QCOMPARE(seen.at(2).title, u"Paste JSON array"_s);
}

void tst_JsonImport::dialogTexts()
{
    const auto seen = run(ModalAnswerer::cancel());
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, u"Paste JSON array"_s);
    QCOMPARE(seen.first().text, u"Example:\n[\n  \"/path/a.js\",\n  \"/path/b.ts\"\n]"_s);
    // A second run starts empty again.
    ModalAnswerer answerer;
    // A value the field would not hold by itself. If the answer never ran, it would still be here
    // and the comparison with an empty string would fail.
    QString initial = u"unset"_s;
    answerer.queue([&initial](QWidget *modal) {
        auto *input = qobject_cast<QInputDialog *>(modal);
        initial = input->textValue();
        QCOMPARE(input->inputMode(), QInputDialog::TextInput);
        input->reject();
    });
    TestHelpers::invoke(m_window.get(), "onAddFromJson");
    QCOMPARE(initial, QString());
}

// The field is named for screen readers, labelled by the example above it,
// and left with Tab and Shift+Tab like any other field; what is typed into
// it and confirmed with OK is imported as before.
void tst_JsonImport::dialogField()
{
    const QString example = u"Example:\n[\n  \"/path/a.js\",\n  \"/path/b.ts\"\n]"_s;
    const QString typed = u"[\"%1\"]"_s.arg(path(u"a.txt"_s));
    // Checks that fail inside the answer only leave the lambda. This flag, set at its end, lets
    // the test see that all of them were passed.
    bool reached = false;
    ModalAnswerer answerer;
    answerer.queue([&](QWidget *modal) {
        const auto closeAnyway = qScopeGuard([modal] { modal->close(); });
        auto *field = modal->findChild<QPlainTextEdit *>();
        QVERIFY(field && field->isVisible());
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QCOMPARE(accessible->text(QAccessible::Name), u"JSON array of paths"_s);
        QCOMPARE(accessible->text(QAccessible::Description), example);
        // The relation is asked from the field's side and gives the objects that label it. Exactly
        // one is expected, and it must be the visible example text.
        const auto labelledBy = accessible->relations(QAccessible::Label);
        QCOMPARE(labelledBy.size(), 1);
        auto *label = qobject_cast<QLabel *>(labelledBy.first().first->object());
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->text(), example);

        // Keyboard focus moves only within an active window, so the Tab checks wait for this one.
        QVERIFY(QTest::qWaitForWindowActive(modal));
        for (const auto modifiers : { Qt::NoModifier, Qt::ShiftModifier }) {
            field->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), field);
            QTest::keyClick(field, Qt::Key_Tab, modifiers);
            QVERIFY(QApplication::focusWidget() != field);
            // Losing the focus altogether would also satisfy the line above, so there must be a
            // widget that has it, and it must belong to the dialog.
            QVERIFY(QApplication::focusWidget());
            QCOMPARE(QApplication::focusWidget()->window(), modal);
        }
        // A plain text edit normally takes Tab as a character. An empty field shows that neither
        // key press left one behind.
        QCOMPARE(field->toPlainText(), QString());

        field->setFocus();
        QTest::keyClicks(field, typed);
        auto *buttons = modal->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        buttons->button(QDialogButtonBox::Ok)->click();
        reached = true;
    });
    TestHelpers::invoke(m_window.get(), "onAddFromJson");
    QVERIFY(reached);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, u"Paste JSON array"_s);
    QCOMPARE(rows(m_list), (QStringList { path(u"c.txt"_s), path(u"a.txt"_s) }));
}

void tst_JsonImport::hundredThousandPaths_data()
{
    QTest::addColumn<bool>("oneLine");

    QTest::newRow("one path a line, typed") << false;
    // As a compact JSON writer gives them: one line of some megabytes,
    // pasted into the field.
    QTest::newRow("one line, pasted") << true;
}

void tst_JsonImport::hundredThousandPaths()
{
    QFETCH(bool, oneLine);

    QStringList existing;
    QJsonArray array;
    // A hundred thousand paths are listed but only every hundredth file is made, so 1000 rows are
    // expected and 99 000 missing files have to be passed over.
    for (int i = 0; i < 100000; ++i) {
        const QString name = path(u"many/%1.txt"_s.arg(i));
        if (i % 100 == 0) {
            QVERIFY(TestHelpers::writeFile(name, "m"));
            existing.append(name);
        }
        array.append(name);
    }
    const QString text = QString::fromUtf8(QJsonDocument(array).toJson(
            oneLine ? QJsonDocument::Compact : QJsonDocument::Indented));
    // Confirms the two layouts: the compact text has at most one line break, while the indented
    // one has one for each path.
    QCOMPARE(text.count(u'\n') <= 1, oneLine);
    ModalAnswerer::Answer answer = ModalAnswerer::typeText(text);
    bool pasted = false;
    if (oneLine) {
        // The clipboard is filled before the dialog opens. The answer replaces the typing one and
        // pastes with the keyboard, so the text goes through the field's own paste handling.
        QGuiApplication::clipboard()->setText(text);
        answer = [&pasted, &text](QWidget *modal) {
            const auto closeAnyway = qScopeGuard([modal] { modal->close(); });
            auto *field = modal->findChild<QPlainTextEdit *>();
            QVERIFY(field);
            field->setFocus();
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            // The same document in lines of about a thousand characters: a
            // field lays out a line of megabytes for seconds, and takes a
            // second to put in a hundred thousand short ones.
            const QString inField = field->toPlainText();
            const QStringList lines = inField.split(u'\n');
            QVERIFY(lines.size() > 1000);
            QVERIFY(lines.size() < 10000);
            // A line is broken only after an element, so it can run past a thousand characters by
            // about the length of one path. The limit of 1200 leaves room for that.
            QVERIFY(std::all_of(lines.cbegin(), lines.cend(),
                                [](const QString &line) { return line.size() < 1200; }));
            // With the line breaks taken out, the pasted text is back exactly, so nothing else was
            // added or lost.
            QCOMPARE(QString(inField).remove(u'\n'), text);
            pasted = true;
            modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        };
    }
    QElapsedTimer timer;
    timer.start();
    const auto seen = run(answer);
    // The time is only reported. No limit is checked, so a slow machine does not fail the test.
    qInfo("100 000 paths imported in %lld ms", timer.elapsed());
    // When typing, the flag must stay false. When pasting, it must have been set after the checks
    // inside the answer.
    QCOMPARE(pasted, oneLine);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(rows(m_list), QStringList { path(u"c.txt"_s) } + existing);
}

void tst_JsonImport::badDocuments_data()
{
    QTest::addColumn<QByteArray>("document");
    // Whether the parser is expected to accept the text, which decides between a silent import of
    // nothing and the box.
    QTest::addColumn<bool>("parses");

    QByteArray garbage(10 * 1024 * 1024, 'x');
    // Every seventh byte becomes a character with a meaning in JSON, chosen by the last digit of
    // its position: 0 gives an opening bracket and 7 a backslash. The literal has nine characters,
    // so the digit 9 picks its terminator and puts a NUL into the text, first at position 49.
    for (qsizetype i = 0; i < garbage.size(); i += 7)
        garbage[i] = char("[{\",]}:\\ "[i % 10]);
    QTest::newRow("10 MiB of garbage") << garbage << false;
    // The bytes are not valid UTF-8, but the test decodes them to a string before typing. They
    // arrive as replacement characters, and the document parses.
    QTest::newRow("invalid UTF-8") << QByteArray("[\"\xff\xfe\xc3\"]") << true;
    QTest::newRow("NUL escaped in a string") << QByteArray("[\"a\\u0000b\"]") << true;
    // The length is given because the constructor would otherwise stop at the NUL. The seven bytes
    // are the brackets, the quotes, a, NUL and b.
    QTest::newRow("raw NUL in a string") << QByteArray("[\"a\0b\"]", 7) << true;
    QTest::newRow("nested deeper than the parser allows")
            << QByteArray(5000, '[') + QByteArray(5000, ']') << false;
    QTest::newRow("strings of 10 000 characters")
            << "[\"" + QByteArray(10000, 'p') + "\", \"/" + QByteArray(10000, 'q') + "\"]" << true;
}

// Never a crash or a hang: an "Invalid JSON" box or an import of nothing.
void tst_JsonImport::badDocuments()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, parses);

    const auto seen = run(ModalAnswerer::typeText(QString::fromUtf8(document)));
    QCOMPARE(rows(m_list), QStringList { path(u"c.txt"_s) });
    // One window means the text was accepted, three mean dialog, box and dialog again. In both
    // cases the list keeps only the row from init().
    QCOMPARE(seen.size(), parses ? 1 : 3);
    if (!parses) {
        QCOMPARE(seen.at(1).title, u"Invalid JSON"_s);
        QCOMPARE(seen.at(2).title, u"Paste JSON array"_s);
    }
}

void tst_JsonImport::longLinesBrokenBetweenElements_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Long enough to push a line over the limit on its own, so that the text is changed at all.
    const QString padding(10000, u'x');
    QTest::newRow("short lines stay") << u"[\"a,b\",\n\"c\"]"_s << u"[\"a,b\",\n\"c\"]"_s;
    const QString path(600, u'p');
    // The break comes at the first comma after the long string. What is left is short, so the
    // comma between "b" and "c" stays as it is.
    QTest::newRow("a long array") << u"[\"%1\",\"b\",\"c\"]"_s.arg(padding)
                                  << u"[\"%1\",\n\"b\",\"c\"]"_s.arg(padding);
    // Each path takes 603 characters with its quotes and comma. One is still short enough to go
    // on, two make 1206 and end the line, so the five paths fall into lines of two, two and one.
    QTest::newRow("lines of a thousand characters")
            << u"[\"%1\",\"%2\",\"%2\",\"%2\",\"%2\",\"%2\"]"_s.arg(padding, path)
            << u"[\"%1\",\n\"%2\",\"%2\",\n\"%2\",\"%2\",\n\"%2\"]"_s.arg(padding, path);
    // The first string contains commas and an escaped quote, and neither may be taken for the end
    // of an element. The next string is a single escaped backslash, whose closing quote is a real
    // one.
    QTest::newRow("commas and escaped quotes in strings")
            << u"{\"files\":[\"%1,\\\",y\",\"\\\\\",1]}"_s.arg(padding)
            << u"{\"files\":[\"%1,\\\",y\",\n\"\\\\\",1]}"_s.arg(padding);
    // Without a comma there is no place where a break is allowed, so the text stays one long line.
    QTest::newRow("not JSON, no commas") << padding << padding;
}

// Only a text with a line too long to lay out quickly is changed, and only
// by line breaks between elements, where JSON allows white space.
void tst_JsonImport::longLinesBrokenBetweenElements()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    const QString result = JsonFieldPaste::withShortLines(text);
    QCOMPARE(result, expected);
    // The breaks must not change what the text means. For the row that is not JSON both sides are
    // null documents, which are equal.
    QCOMPARE(QJsonDocument::fromJson(result.toUtf8()), QJsonDocument::fromJson(text.toUtf8()));
}

namespace {

// Each character typed as a keyboard gives it: one key press with the
// character as its text, a pair of surrogates together.
void typeInto(QWidget *field, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane takes two units and must go in one event. U+1F600
        // gives a length of 2, while a high surrogate at the very end goes alone.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        // Skips the second unit of a pair. The loop's own step covers the first.
        i += length - 1;
        // A line break is typed with the Return key, as on a keyboard, and not sent as a
        // character.
        if (character == u"\n"_s) {
            QTest::keyClick(field, Qt::Key_Return);
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(field, &release);
    }
}

} // namespace

void tst_JsonImport::everyCharacterAsWritten_data()
{
    QTest::addColumn<QString>("name"); // the file the JSON names
    QTest::addColumn<QString>("namesake"); // the file a lossy reading would name
    QTest::addColumn<QString>("way");

    // Each entry holds the name to be kept and the name it would turn into if the field replaced,
    // dropped or composed the character. Three entries are left out on Windows, where a file name
    // cannot contain the line break of their namesakes.
    const QList<std::pair<const char *, std::pair<QString, QString>>> names {
        { "no-break space", { u"a\u00a0b.txt"_s, u"a b.txt"_s } },
#ifndef Q_OS_WIN
        { "line separator", { u"a\u2028b.txt"_s, u"a\nb.txt"_s } },
        { "paragraph separator", { u"a\u2029b.txt"_s, u"a\nb.txt"_s } },
        { "frame mark", { u"a\ufdd0b.txt"_s, u"a\nb.txt"_s } },
#endif
        { "byte order mark", { u"a\ufeffb.txt"_s, u"ab.txt"_s } },
        { "combining mark", { u"n\u0303o.txt"_s, u"\u00f1o.txt"_s } },
        { "outside the BMP", { u"a\U0001F600b.txt"_s, u"a\ufffdb.txt"_s } },
    };
    // Every name is tried in each of the four ways, which makes 28 rows, or 16 on Windows.
    for (const auto &[what, files] : names) {
        for (const char *way : { "typed", "committed by an input method", "pasted", "dropped" })
            QTest::addRow("%s, %s", what, way)
                    << files.first << files.second << QString::fromLatin1(way);
    }
}

// Whichever way a path comes into the field, the row holds the file the
// JSON names, not one whose name a field's plain text would make of it.
void tst_JsonImport::everyCharacterAsWritten()
{
    QFETCH(QString, name);
    QFETCH(QString, namesake);
    QFETCH(QString, way);

    // Both files exist, so a changed character leads to the wrong row in the list and not merely
    // to a missing one.
    QVERIFY(TestHelpers::writeFile(path(name), "the file named"));
    QVERIFY(TestHelpers::writeFile(path(namesake), "its namesake"));
    // The same names come back for the next way of entering them, and the folder is shared, so
    // both files are removed even after a failed check.
    const auto removeFiles = qScopeGuard([&] {
        QFile::remove(path(name));
        QFile::remove(path(namesake));
    });
    const QString text = u"[\"%1\"]"_s.arg(path(name));

    bool reached = false;
    const auto answer = [&](QWidget *modal) {
        const auto closeAnyway = qScopeGuard([modal] { modal->close(); });
        auto *field = modal->findChild<QPlainTextEdit *>();
        QVERIFY(field);
        field->setFocus();
        if (way == u"typed"_s) {
            typeInto(field, text);
        } else if (way == u"committed by an input method"_s) {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(field, &commit);
        } else if (way == u"pasted"_s) {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        } else {
            QMimeData data;
            data.setText(text);
            // The text area's viewport receives the drag events. It gets the enter event before
            // the drop, in the order of a real drag.
            const QPoint at = field->viewport()->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(field->viewport(), &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(field->viewport(), &drop);
        }
        // Set before the click, which ends the dialog. It stays false if the field was not found.
        reached = true;
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    };
    const auto seen = run(answer);
    QVERIFY(reached);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(rows(m_list), (QStringList { path(u"c.txt"_s), path(name) }));
}

void tst_JsonImport::holdableKeepsTheString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // These characters can stay in the field as they are, so the text comes back unchanged.
    QTest::newRow("nothing to change")
            << u"[\"a\u00a0\u2028\ufeffb\"]"_s << u"[\"a\u00a0\u2028\ufeffb\"]"_s;
    // The separator becomes the six characters of its JSON escape. Both places are inside strings,
    // where such an escape is allowed.
    QTest::newRow("paragraph separator")
            << u"[\"a\u2029b\", \"\u2029\"]"_s << u"[\"a\\u2029b\", \"\\u2029\"]"_s;
    QTest::newRow("frame marks") << u"[\"\ufdd0\ufdd1\"]"_s << u"[\"\\ufdd0\\ufdd1\"]"_s;
    // The two backslashes before the separator are already a complete escape. The one added after
    // them begins a new escape, so the string still reads as a backslash and a separator.
    QTest::newRow("after an escaped backslash")
            << u"[\"a\\\\\u2029\"]"_s << u"[\"a\\\\\\u2029\"]"_s;
}

// What the field is given instead of a character it cannot hold reads as
// the same JSON.
void tst_JsonImport::holdableKeepsTheString()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    const QString result = JsonFieldPaste::holdable(text);
    QCOMPARE(result, expected);
    const QJsonDocument before = QJsonDocument::fromJson(text.toUtf8());
    // Two texts that both fail to parse would give equal null documents, so the original has to be
    // a real array for the comparison to mean anything.
    QVERIFY(before.isArray());
    QCOMPARE(QJsonDocument::fromJson(result.toUtf8()), before);
}

void tst_JsonImport::mistypedTextKept_data()
{
    QTest::addColumn<QString>("text"); // | marks where reading stopped
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QString>("mended");

    QTest::newRow("the same array twice")
            << u"[\"{d}/a.txt\"]\n|[\"{d}/a.txt\"]"_s << u"garbage at the end of the document"_s
            << u"[\"{d}/a.txt\"]"_s;
    QTest::newRow("a typo, with characters a field changes")
            << u"[\"{d}/a.txt\",\n \"{d}\\u|sers\u00a0\u2028\"]"_s << u"invalid escape sequence"_s
            << u"[\"{d}/a.txt\"]"_s;
    // Escapes JSON does not define, which Qt's reader would take for the
    // letter after the backslash: the cursor at the backslash.
    QTest::newRow("a Windows path with single backslashes")
            << u"[\"{d}/a.txt\", \"C:|\\Users\\me\\notes.txt\"]"_s << u"invalid escape sequence"_s
            << u"[\"{d}/a.txt\"]"_s;
    QTest::newRow("an escaped space, where the file without it exists")
            << u"[\"{d}/my|\\ file.txt\"]"_s << u"invalid escape sequence"_s
            << u"[\"{d}/a.txt\"]"_s;
    QTest::newRow("an escaped quote mark")
            << u"[\"{d}/|\\'a.txt\"]"_s << u"invalid escape sequence"_s << u"[\"{d}/a.txt\"]"_s;
    QTest::newRow("a hexadecimal escape")
            << u"[\"{d}/|\\x61.txt\"]"_s << u"invalid escape sequence"_s << u"[\"{d}/a.txt\"]"_s;
    QTest::newRow("after good escapes") << u"[\"{d}/\\u0061\\/\\\\|\\a.txt\"]"_s
                                        << u"invalid escape sequence"_s << u"[\"{d}/a.txt\"]"_s;
    QTest::newRow("before where the parser stops")
            << u"[\"{d}/|\\q.txt\", "_s << u"invalid escape sequence"_s << u"[\"{d}/a.txt\"]"_s;
    QTest::newRow("another shape") << u"|{\"paths\": [\"{d}/a.txt\"]}"_s
                                   << u"Must be an array of paths or {\"files\": [...]}."_s
                                   << u"{\"files\": [\"{d}/a.txt\"]}"_s;
}

// After the box, the dialog opens again with the text as it was, the
// cursor where reading stopped and nothing selected, so that a key typed
// mends the text rather than replacing it; mended, it adds the paths.
void tst_JsonImport::mistypedTextKept()
{
    QFETCH(QString, text);
    QFETCH(QString, boxText);
    QFETCH(QString, mended);
    text.replace(u"{d}"_s, m_dir.path());
    mended.replace(u"{d}"_s, m_dir.path());
    const int stoppedAt = int(text.indexOf(u'|'));
    text.remove(stoppedAt, 1);

    QString again = u"unset"_s;
    int cursorAgain = -1;
    bool selectedAgain = true;
    QString afterKey;
    ModalAnswerer answerer;
    answerer.queue([&](QWidget *modal) {
        auto *field = modal->findChild<QPlainTextEdit *>();
        QVERIFY(field);
        field->setFocus();
        typeInto(field, text);
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    answerer.queue([](QWidget *box) {
        box->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    answerer.queue([&](QWidget *modal) {
        auto *field = modal->findChild<QPlainTextEdit *>();
        QVERIFY(field);
        again = JsonFieldPaste::text(field);
        cursorAgain = field->textCursor().position();
        selectedAgain = field->textCursor().hasSelection();
        QTest::keyClick(field, Qt::Key_X);
        afterKey = JsonFieldPaste::text(field);
        field->selectAll();
        typeInto(field, mended);
        modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    TestHelpers::invoke(m_window.get(), "onAddFromJson");
    const auto seen = answerer.seen();
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen.at(0).title, u"Paste JSON array"_s);
    QCOMPARE(seen.at(1).title, u"Invalid JSON"_s);
    QCOMPARE(seen.at(1).text, boxText);
    QCOMPARE(seen.at(2).title, u"Paste JSON array"_s);
    QCOMPARE(again, text);
    QVERIFY(!selectedAgain);
    QCOMPARE(cursorAgain, stoppedAt);
    QCOMPARE(afterKey, QString(text).insert(stoppedAt, u'x'));
    QCOMPARE(rows(m_list), (QStringList { path(u"c.txt"_s), path(u"a.txt"_s) }));
}

namespace {

// Answers the next menu that opens, once started: a menu runs its own
// loop until it is closed.
class MenuAnswer : public QTimer
{
public:
    explicit MenuAnswer(std::function<void(QMenu *)> answer)
    {
        setInterval(10);
        connect(this, &QTimer::timeout, this, [this, answer = std::move(answer)] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            stop();
            answer(menu);
        });
    }
};

} // namespace

void tst_JsonImport::everyWayInOneText_data()
{
    QTest::addColumn<QString>("way");

    for (const char *way : { "Ctrl+V", "Shift+Insert", "mouse menu", "keyboard menu",
                             "middle button", "drop", "input method" })
        QTest::newRow(way) << QString::fromLatin1(way);
}

// Whichever way a text comes into the field, the field holds the same: a
// paragraph separator as its escape, a line too long to lay out broken
// between elements. The keyboard's menu (the Menu key, Shift+F10) comes
// to the field itself, the mouse's to its viewport.
void tst_JsonImport::everyWayInOneText()
{
    QFETCH(QString, way);

    QClipboard *clipboard = QGuiApplication::clipboard();
    if (way == u"middle button"_s && !clipboard->supportsSelection())
        QSKIP("This platform has no selection to paste with the middle button");
    const QString text = u"[\"%1/a\u2029b.txt\",\"%1/%2\",\"%1/c.txt\"]"_s.arg(
            m_dir.path(), QString(12000, u'p'));
    const QString held = JsonFieldPaste::withShortLines(JsonFieldPaste::holdable(text));
    QVERIFY(held != text);

    QString got = u"unset"_s;
    bool menuSeen = false;
    const auto answer = [&](QWidget *modal) {
        const auto closeAnyway = qScopeGuard([modal] { modal->close(); });
        auto *field = modal->findChild<QPlainTextEdit *>();
        QVERIFY(field);
        field->setFocus();
        QWidget *viewport = field->viewport();
        const QPoint at = viewport->rect().center();
        // Paste in whatever menu opens, as a user would.
        MenuAnswer menuAnswer([&](QMenu *menu) {
            menuSeen = true;
            auto *paste = menu->findChild<QAction *>(u"edit-paste"_s);
            QVERIFY(paste);
            menu->setActiveAction(paste);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        if (way == u"middle button"_s)
            clipboard->setText(text, QClipboard::Selection);
        else
            clipboard->setText(text);
        if (way == u"Ctrl+V"_s) {
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        } else if (way == u"Shift+Insert"_s) {
            QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (way == u"mouse menu"_s) {
            menuAnswer.start();
            QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
            QApplication::sendEvent(viewport, &request);
            QVERIFY(menuSeen);
        } else if (way == u"keyboard menu"_s) {
            menuAnswer.start();
            const QPoint cursorAt = field->cursorRect().center();
            QContextMenuEvent request(QContextMenuEvent::Keyboard, viewport->mapTo(field, cursorAt),
                                      viewport->mapToGlobal(cursorAt));
            QApplication::sendEvent(field, &request);
            QVERIFY(menuSeen);
        } else if (way == u"middle button"_s) {
            QTest::mouseClick(viewport, Qt::MiddleButton, Qt::NoModifier, at);
        } else if (way == u"drop"_s) {
            QMimeData data;
            data.setText(text);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &drop);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(field, &commit);
        }
        got = JsonFieldPaste::text(field);
    };
    run(answer);
    QCOMPARE(got.size(), held.size());
    QCOMPARE(got, held);
}

void tst_JsonImport::keyboardMenu_data()
{
    QTest::addColumn<int>("key"); // pressed in the menu
    QTest::addColumn<QString>("field"); // what the field then holds
    QTest::addColumn<bool>("dialogOpen"); // once the menu is closed

    QTest::newRow("p pastes") << int(Qt::Key_P) << u"[\"pasted\"]"_s << true;
    QTest::newRow("Escape closes the menu alone") << int(Qt::Key_Escape) << QString() << true;
}

// Shift+F10 opens the field's menu, as the Menu key does: the key pressed
// next is the menu's (P for Paste), and Escape closes the menu, not the
// dialog.
void tst_JsonImport::keyboardMenu()
{
    QFETCH(int, key);
    QFETCH(QString, field);
    QFETCH(bool, dialogOpen);

    QGuiApplication::clipboard()->setText(u"[\"pasted\"]"_s);
    bool menuSeen = false;
    QString held = u"unset"_s;
    bool openAfter = false;
    run([&](QWidget *modal) {
        const auto closeAnyway = qScopeGuard([modal] { modal->close(); });
        auto *text = modal->findChild<QPlainTextEdit *>();
        QVERIFY(text);
        text->setFocus();
        MenuAnswer menuAnswer([&](QMenu *menu) {
            menuSeen = true;
            QTest::keyClick(menu, Qt::Key(key));
        });
        menuAnswer.start();
        QTest::keyClick(text, Qt::Key_F10, Qt::ShiftModifier);
        // The menu runs its own loop until it is closed.
        QVERIFY(menuSeen);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        held = JsonFieldPaste::text(text);
        openAfter = modal->isVisible();
    });
    QVERIFY(menuSeen);
    QCOMPARE(held, field);
    QCOMPARE(openAfter, dialogOpen);
}

QTEST_MAIN(tst_JsonImport)
#include "tst_jsonimport.moc"
