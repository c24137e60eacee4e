// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The platform's rules for file names, on their own: how the system spells
// a path, and the spelling its own calls are handed.
#include "filenames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

// Checks the string rules in FileNames row by row, then tries them once against real files. Qt
// Test runs each slot once for every row of its _data twin, and the two meet only through the
// column names, so a row holds an input and the exact answer wanted. The trimming, reading,
// joining and short-name rules expect the same answers on every platform, while systemSpelling and
// needsLiteralPrefix expect different ones off Windows. The Windows-only slots cover the spelling
// given to system calls and the 8.3 aliases that only a live file system can supply.
class tst_FileNames : public QObject
{
    Q_OBJECT

private slots:
    void trimmedAsWindowsReads_data();
    void trimmedAsWindowsReads();
    void windowsReading_data();
    void windowsReading();
    void joinableSpelling_data();
    void joinableSpelling();
    void mayHoldShortName_data();
    void mayHoldShortName();
    void systemSpelling_data();
    void systemSpelling();
    void needsLiteralPrefix_data();
    void needsLiteralPrefix();
#ifdef Q_OS_WIN
    void extendedLengthName_data();
    void extendedLengthName();
    void shortNamesReadAsLong();
#endif
};

// Windows' own rule, name by name: the last name loses every dot and space
// at its end, any other name one dot; a separator after the last name makes
// it one of the others.
void tst_FileNames::trimmedAsWindowsReads_data()
{
    // Columns come before rows, and their names and types must match the QFETCH lines of the slot
    // that reads them.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("read");

    QTest::newRow("nothing to drop") << u"C:/d/a.txt"_s << u"C:/d/a.txt"_s;
    QTest::newRow("last name: every dot and space") << u"C:/d/a.txt. . "_s << u"C:/d/a.txt"_s;
    QTest::newRow("other name: a space kept") << u"C:/d/sub /a.txt"_s << u"C:/d/sub /a.txt"_s;
    QTest::newRow("other name: one dot of two") << u"C:/d/v2../a.txt"_s << u"C:/d/v2./a.txt"_s;
    QTest::newRow("other name: a dot, the space before it kept")
            << u"C:/d/s ./a.txt"_s << u"C:/d/s /a.txt"_s;
    // The name ends in a space, so its dot is not at the end and nothing is taken.
    QTest::newRow("other name: a dot before a space kept")
            << u"C:/d/s. /a.txt"_s << u"C:/d/s. /a.txt"_s;
    QTest::newRow("separator at the end keeps a space") << u"C:/d/sub /"_s << u"C:/d/sub /"_s;
    QTest::newRow("separator at the end, one dot of two") << u"C:/d/sub../"_s << u"C:/d/sub./"_s;
    QTest::newRow("a folder ending in a space, last") << u"C:/d/sub "_s << u"C:/d/sub"_s;
    // Every character of the last name goes, yet the separator before it stays: "C:/d/. ." gives
    // "C:/d/".
    QTest::newRow("last name of dots and spaces alone") << u"C:/d/. ."_s << u"C:/d/"_s;
    QTest::newRow("dots alone in the middle kept") << u"C:/d/.../a"_s << u"C:/d/.../a"_s;
    // A name that is exactly "." or ".." is a path step and not a name to trim, even in last
    // place, unlike ". ." above.
    QTest::newRow("dot segments left to clean-up") << u"C:/d/../a/."_s << u"C:/d/../a/."_s;
    // Both rules in one path: "share." is followed by a separator and gives up one dot, "x. " is
    // last and gives up dot and space. The leading double slash stays.
    QTest::newRow("share") << u"//srv/share./x. "_s << u"//srv/share/x"_s;
}

void tst_FileNames::trimmedAsWindowsReads()
{
    QFETCH(QString, path);
    QFETCH(QString, read);

    QCOMPARE(FileNames::trimmedAsWindowsReads(path), read);
}

void tst_FileNames::windowsReading_data()
{
    QTest::addColumn<QString>("absolute");
    QTest::addColumn<QString>("read");

    QTest::newRow("plain, lower-case drive") << u"c:/d/a.txt."_s << u"C:/d/a.txt"_s;
    QTest::newRow("device prefix, names trimmed")
            << u"//./c:/d/v2../a.txt. "_s << u"C:/d/v2./a.txt"_s;
    // The prefix may go only when the plain path reads the same. A space before a separator
    // survives plain reading, so nothing is lost here.
    QTest::newRow("literal prefix that changes nothing")
            << u"//?/C:/d/sub /a.txt"_s << u"C:/d/sub /a.txt"_s;
    // Without the prefix "sub." would be read as "sub", another folder, so the prefix has to stay.
    QTest::newRow("literal prefix keeps a folder's dot")
            << u"//?/C:/d/sub./a.txt"_s << u"//?/C:/d/sub./a.txt"_s;
    QTest::newRow("literal share") << u"//?/UNC/srv/share/x.txt"_s << u"//srv/share/x.txt"_s;
    QTest::newRow("device share, trimmed") << u"//./UNC/srv/share/x. "_s << u"//srv/share/x"_s;
    // There is no drive or share form to fall back to, so neither the prefix nor the dot at the
    // end is touched.
    QTest::newRow("volume, as it is") << u"//?/Volume{1b3b}/x."_s << u"//?/Volume{1b3b}/x."_s;
    QTest::newRow("device, as it is") << u"//./pipe/p."_s << u"//./pipe/p."_s;
}

void tst_FileNames::windowsReading()
{
    QFETCH(QString, absolute);
    QFETCH(QString, read);

    QCOMPARE(FileNames::windowsReading(absolute), read);
}

// A folder as the system reads it, spelt so that with a name after it the
// system reads it alike.
void tst_FileNames::joinableSpelling_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("joinable");

    QTest::newRow("nothing to add") << u"C:/d/sub /e"_s << u"C:/d/sub /e"_s;
    // Each name ending in a dot gets one more, to be the one the system drops. "e." needs it too,
    // since it stops being the last name once something is joined on.
    QTest::newRow("a folder ending in a dot") << u"C:/d/v2./e."_s << u"C:/d/v2../e.."_s;
    QTest::newRow("dots alone") << u"C:/d/..."_s << u"C:/d/..."_s;
    // Nothing is dropped behind the literal prefix, so an added dot would name a different folder.
    QTest::newRow("literal") << u"//?/C:/d./e"_s << u"//?/C:/d./e"_s;
}

void tst_FileNames::joinableSpelling()
{
    QFETCH(QString, read);
    QFETCH(QString, joinable);

    QCOMPARE(FileNames::joinableSpelling(read), joinable);
    // The round trip behind the rule: "C:/d/v2../e../x.txt" trims back to "C:/d/v2./e./x.txt".
    // Literal reads are left out because the trimming rule is not the one that applies to them.
    if (!read.startsWith(u"//?/"_s))
        QCOMPARE(FileNames::trimmedAsWindowsReads(QString(joinable + u"/x.txt"_s)),
                 QString(read + u"/x.txt"_s));
}

void tst_FileNames::mayHoldShortName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("may");

    // Only the shape of a name is judged, with no look at the disk: at most eight characters
    // holding a tilde, then at most one extension of up to three.
    QTest::newRow("folder alias") << u"C:/PROGRA~1/x.txt"_s << true;
    QTest::newRow("short folder name") << u"C:/d~3/a.txt"_s << true;
    QTest::newRow("file alias with extension") << u"C:/d/LONGN~12.TXT"_s << true;
    QTest::newRow("no tilde") << u"C:/d/a.txt"_s << false;
    // Letters may follow the tilde, so a test for digits alone would miss these aliases.
    QTest::newRow("Wine's alias") << u"C:/Temp/TST_~RUO/A_RA~UZ3.TEX"_s << true;
    QTest::newRow("tilde before a sign") << u"C:/a~-b/x.txt"_s << false;
    QTest::newRow("name longer than eight") << u"C:/report~1-final/x.txt"_s << false;
    QTest::newRow("extension longer than three") << u"C:/d/a~1.text"_s << false;
    // "b~1" is short enough for an extension, but the tilde has to be in the part before the dot.
    QTest::newRow("tilde in the extension") << u"C:/d/a.b~1"_s << false;
    QTest::newRow("two dots") << u"C:/d/a~1.b.c"_s << false;
    QTest::newRow("tilde at the end") << u"C:/d/a~"_s << false;
}

void tst_FileNames::mayHoldShortName()
{
    QFETCH(QString, path);
    QFETCH(bool, may);

    QCOMPARE(FileNames::mayHoldShortName(path), may);
}

void tst_FileNames::systemSpelling_data()
{
    QTest::addColumn<QString>("absolute");
    QTest::addColumn<QString>("spelt");

#ifdef Q_OS_WIN
    QTest::newRow("plain") << u"C:/d/a.txt"_s << u"C:/d/a.txt"_s;
    QTest::newRow("lower-case drive") << u"c:/d/a.txt"_s << u"C:/d/a.txt"_s;
    QTest::newRow("device prefix, lower-case drive") << u"//./c:/d/a.txt"_s << u"C:/d/a.txt"_s;
    QTest::newRow("literal prefix, lower-case drive") << u"//?/c:/d/a.txt"_s << u"C:/d/a.txt"_s;
    QTest::newRow("device prefix, dot at the end") << u"//./C:/d/a.txt."_s << u"C:/d/a.txt"_s;
    QTest::newRow("literal name keeps its dot") << u"//?/C:/d/a.txt."_s << u"//?/C:/d/a.txt."_s;
    QTest::newRow("literal share") << u"//?/UNC/srv/share/x.txt"_s << u"//srv/share/x.txt"_s;
    QTest::newRow("device, not a drive path") << u"//./pipe/p"_s << u"//./pipe/p"_s;
#else
    // Off Windows these are ordinary names, so a dot at the end, a prefix or a tilde must come
    // back untouched. The qPrintable buffer lasts only for the statement, which is enough because
    // newRow copies the tag.
    for (const QString &path : { u"/d/a.txt"_s, u"/d/a.txt."_s, u"//?/c:/a"_s, u"/d/A~1.TXT"_s })
        QTest::newRow(qPrintable(path)) << path << path;
#endif
}

void tst_FileNames::systemSpelling()
{
    QFETCH(QString, absolute);
    QFETCH(QString, spelt);

    QCOMPARE(FileNames::systemSpelling(absolute), spelt);
}

void tst_FileNames::needsLiteralPrefix_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("needs");

#ifdef Q_OS_WIN
    // The prefix has a meaning only on Windows, so the rows that need it there expect false
    // elsewhere.
    const bool literalMatters = true;
#else
    const bool literalMatters = false;
#endif
    QTest::newRow("literal, dot at the end") << u"//?/C:/d/c.txt."_s << literalMatters;
    QTest::newRow("literal, backslashes, space at the end")
            << u"\\\\?\\C:\\d\\c.txt "_s << literalMatters;
    QTest::newRow("literal folder with a dot") << u"//?/C:/d./c.txt"_s << literalMatters;
    // A space before a separator is kept in plain reading too, so the prefix protects nothing.
    QTest::newRow("literal folder with a space, read alike without")
            << u"//?/C:/d /c.txt"_s << false;
    QTest::newRow("literal, nothing dropped") << u"//?/C:/d/c.txt"_s << false;
    QTest::newRow("dot at the end, no prefix") << u"C:/d/c.txt."_s << false;
    // The device prefix does not make names literal: the dot is dropped with or without it.
    QTest::newRow("device prefix") << u"//./C:/d/c.txt."_s << false;
}

void tst_FileNames::needsLiteralPrefix()
{
    QFETCH(QString, path);
    QFETCH(bool, needs);

    QCOMPARE(FileNames::needsLiteralPrefix(path), needs);
}

#ifdef Q_OS_WIN
void tst_FileNames::extendedLengthName_data()
{
    QTest::addColumn<QString>("absolute");
    QTest::addColumn<QString>("handed");

    // Windows does no clean-up behind this prefix, not even turning slashes round, so the
    // separators must already be backslashes.
    QTest::newRow("drive path") << u"C:/d/a.txt"_s << u"\\\\?\\C:\\d\\a.txt"_s;
    QTest::newRow("drive root") << u"C:/"_s << u"\\\\?\\C:\\"_s;
    QTest::newRow("separator at the end keeps a space")
            << u"C:/d/keep /"_s << u"\\\\?\\C:\\d\\keep \\"_s;
    // A "." or ".." left behind the prefix would be taken as a real name, so both are resolved
    // beforehand.
    QTest::newRow("dot segments cleaned first")
            << u"C:/d/./e/../a.txt"_s << u"\\\\?\\C:\\d\\a.txt"_s;
    QTest::newRow("dots and spaces Windows drops, dropped first")
            << u"C:/d./a.txt. "_s << u"\\\\?\\C:\\d\\a.txt"_s;
    QTest::newRow("a folder ending in a space keeps its dot and space")
            << u"C:/d. /a.txt."_s << u"\\\\?\\C:\\d. \\a.txt"_s;
    QTest::newRow("a folder's space kept, one of its dots dropped")
            << u"C:/d /e../a.txt"_s << u"\\\\?\\C:\\d \\e.\\a.txt"_s;
    QTest::newRow("lower-case drive") << u"c:/d/a.txt"_s << u"\\\\?\\C:\\d\\a.txt"_s;
    // A share takes "UNC\" after the prefix in place of its own two leading backslashes.
    QTest::newRow("share") << u"//srv/share/a.txt"_s << u"\\\\?\\UNC\\srv\\share\\a.txt"_s;
    QTest::newRow("literal kept as it is") << u"//?/C:/d/a.txt."_s << u"\\\\?\\C:\\d\\a.txt."_s;
    QTest::newRow("device kept as it is") << u"//./pipe/p"_s << u"\\\\.\\pipe\\p"_s;
    // 2 + 30 * 11 + 6 = 338 characters, well beyond the 260 of MAX_PATH.
    const QString deep = u"C:"_s + u"/dddddddddd"_s.repeated(30) + u"/a.txt"_s;
    QTest::newRow("past 260 characters") << deep << u"\\\\?\\"_s + QDir::toNativeSeparators(deep);
}

void tst_FileNames::extendedLengthName()
{
    QFETCH(QString, absolute);
    QFETCH(QString, handed);

    QCOMPARE(FileNames::extendedLengthName(absolute), handed);
}

// A short 8.3 alias of a listed file is the file itself, whether the alias
// is the file's or a folder's, and whether the folders' long forms are kept
// between calls or not.
void tst_FileNames::shortNamesReadAsLong()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(u"a rather long folder"_s);
    QVERIFY(QDir().mkpath(folder));
    // The spaces, the length and the four-letter extension all keep this name out of 8.3 form, so
    // it needs an alias. "plain.txt" fits as it is, leaving only its folder to be aliased.
    const QString file = folder + u"/a rather long name.text"_s;
    const QString plain = folder + u"/plain.txt"_s;
    // The files must exist, since GetShortPathNameW looks them up on disk. Each is closed when its
    // QFile goes out of scope.
    for (const QString &name : { file, plain }) {
        QFile made(name);
        QVERIFY(made.open(QIODevice::WriteOnly));
    }
    const auto shortOf = [](const QString &path) {
        const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
        wchar_t shortName[MAX_PATH] = {};
        const DWORD n = GetShortPathNameW(native.c_str(), shortName, MAX_PATH);
        // The call returns 0 on failure and the size it needs when the buffer is too small. Both
        // become an empty string, which holds no tilde and so leads to the skip below.
        return n == 0 || n >= MAX_PATH
                ? QString()
                : QDir::fromNativeSeparators(QString::fromWCharArray(shortName, int(n)));
    };
    const QString alias = shortOf(file);
    const QString folderAlias = shortOf(folder);
    if (!alias.contains(u'~') || !folderAlias.contains(u'~'))
        QSKIP("this file system keeps no short names");

    QHash<QString, QString> longFolders;
    // The null turn runs the first two comparisons with no map; the later turns lend them the
    // shared one, which the "new.txt" comparison has already been given by then. The cast gives
    // the list a single element type.
    for (QHash<QString, QString> *kept :
         { static_cast<QHash<QString, QString> *>(nullptr), &longFolders, &longFolders }) {
        // The expected side is passed through systemSpelling as well, so it does not matter if the
        // temporary folder's own path is spelt with an alias.
        QCOMPARE(FileNames::systemSpelling(alias, kept), FileNames::systemSpelling(file));
        QCOMPARE(FileNames::systemSpelling(folderAlias + u"/plain.txt"_s, kept),
                 FileNames::systemSpelling(plain));
        // A name that is not there yet, in a folder that is.
        QCOMPARE(FileNames::systemSpelling(folderAlias + u"/new.txt"_s, &longFolders),
                 FileNames::systemSpelling(folder + u"/new.txt"_s));
    }
    // All three names lie in the same aliased folder, so one entry serves every turn. Entries are
    // per folder, not per file, and the absent "new.txt" adds none.
    QCOMPARE(longFolders.size(), 1);
}
#endif

// Runs on a QCoreApplication, so no display is needed. The moc output is included after it because
// the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(tst_FileNames)
#include "tst_filenames.moc"
