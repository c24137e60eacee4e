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

class tst_FileNames : public QObject
{
    Q_OBJECT

private slots:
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
    const bool literalMatters = true;
#else
    const bool literalMatters = false;
#endif
    QTest::newRow("literal, dot at the end") << u"//?/C:/d/c.txt."_s << literalMatters;
    QTest::newRow("literal, backslashes, space at the end")
            << u"\\\\?\\C:\\d\\c.txt "_s << literalMatters;
    QTest::newRow("literal folder with a dot") << u"//?/C:/d./c.txt"_s << literalMatters;
    QTest::newRow("literal, nothing dropped") << u"//?/C:/d/c.txt"_s << false;
    QTest::newRow("dot at the end, no prefix") << u"C:/d/c.txt."_s << false;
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

    QTest::newRow("drive path") << u"C:/d/a.txt"_s << u"\\\\?\\C:\\d\\a.txt"_s;
    QTest::newRow("drive root") << u"C:/"_s << u"\\\\?\\C:\\"_s;
    QTest::newRow("dot segments cleaned first")
            << u"C:/d/./e/../a.txt"_s << u"\\\\?\\C:\\d\\a.txt"_s;
    QTest::newRow("dots and spaces Windows drops, dropped first")
            << u"C:/d. /a.txt."_s << u"\\\\?\\C:\\d\\a.txt"_s;
    QTest::newRow("lower-case drive") << u"c:/d/a.txt"_s << u"\\\\?\\C:\\d\\a.txt"_s;
    QTest::newRow("share") << u"//srv/share/a.txt"_s << u"\\\\?\\UNC\\srv\\share\\a.txt"_s;
    QTest::newRow("literal kept as it is") << u"//?/C:/d/a.txt."_s << u"\\\\?\\C:\\d\\a.txt."_s;
    QTest::newRow("device kept as it is") << u"//./pipe/p"_s << u"\\\\.\\pipe\\p"_s;
    const QString deep = u"C:"_s + u"/dddddddddd"_s.repeated(30) + u"/a.txt"_s;
    QTest::newRow("past 260 characters") << deep << u"\\\\?\\"_s + QDir::toNativeSeparators(deep);
}

void tst_FileNames::extendedLengthName()
{
    QFETCH(QString, absolute);
    QFETCH(QString, handed);

    QCOMPARE(FileNames::extendedLengthName(absolute), handed);
}

// A short 8.3 alias of a listed file is the file itself.
void tst_FileNames::shortNamesReadAsLong()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(u"a rather long name.text"_s);
    QFile made(file);
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.close();
    const std::wstring native = QDir::toNativeSeparators(file).toStdWString();
    wchar_t shortName[MAX_PATH] = {};
    const DWORD n = GetShortPathNameW(native.c_str(), shortName, MAX_PATH);
    const QString alias = QDir::fromNativeSeparators(QString::fromWCharArray(shortName, int(n)));
    if (n == 0 || n >= MAX_PATH || !alias.contains(u'~'))
        QSKIP("this file system keeps no short names");
    QCOMPARE(FileNames::systemSpelling(alias), FileNames::systemSpelling(file));
}
#endif

QTEST_GUILESS_MAIN(tst_FileNames)
#include "tst_filenames.moc"
