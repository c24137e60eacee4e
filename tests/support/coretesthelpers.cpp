// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Files, memory figures and shared tables for the tests of the Qt Core rooms.
#include "coretesthelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTest>

#ifdef Q_OS_WIN
#include <QScopeGuard>

#include <shlobj.h>
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace TestHelpers {

// An existing file is replaced. A folder that cannot be made shows only through the open, which
// then fails and gives false.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An empty file and one that cannot be opened both give an empty array.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Gives bare names, folders among them. Hidden and system entries count too, so a leftover dot
// file is seen.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

#ifdef Q_OS_WIN
namespace {

std::wstring literal(const QString &path)
{
    // The prefix turns off Windows' own path clean-up, so slashes must be turned here and the path
    // must be absolute: C:/t/a. becomes \\?\C:\t\a. with its last dot kept.
    return (u"\\\\?\\"_s + QDir::toNativeSeparators(path)).toStdWString();
}

} // namespace

// The search for slashes starts at 3, past the drive: for C:/a/b./x it makes C:/a, then C:/a/b.
// and then the file. A folder that already exists makes CreateDirectoryW fail, which is ignored.
bool writeLiteralFile(const QString &path, const QByteArray &bytes)
{
    // Each folder on the way, from the top, under its own name.
    for (qsizetype slash = path.indexOf(u'/', 3); slash > 0; slash = path.indexOf(u'/', slash + 1))
        CreateDirectoryW(literal(path.left(slash)).c_str(), nullptr);
    const HANDLE file = CreateFileW(literal(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.constData(), DWORD(bytes.size()), &written, nullptr)
            && written == DWORD(bytes.size());
    CloseHandle(file);
    return ok;
}

// Failures come back as marker texts, so a failed comparison shows whether the open or the read
// went wrong. One read takes at most 4096 bytes.
QByteArray readLiteralFile(const QString &path)
{
    const HANDLE file = CreateFileW(literal(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return QByteArray("<missing>");
    QByteArray bytes(4096, '\0');
    DWORD read = 0;
    const bool ok = ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
    CloseHandle(file);
    return ok ? bytes.left(qsizetype(read)) : QByteArray("<unreadable>");
}

bool literalExists(const QString &path)
{
    return GetFileAttributesW(literal(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}
#endif

#ifdef Q_OS_WIN
void removeLiteralTree(const QString &path)
{
    WIN32_FIND_DATAW found = {};
    const HANDLE search = FindFirstFileW(literal(path + u"/*"_s).c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const QString name = QString::fromWCharArray(found.cFileName);
            if (name == u"."_s || name == u".."_s)
                continue;
            const QString entry = path + u'/' + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeLiteralTree(entry);
            else
                DeleteFileW(literal(entry).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(literal(path).c_str());
}

bool makeShortcut(const QString &at, const QString &target)
{
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const auto uninitialise = qScopeGuard([&] {
        if (SUCCEEDED(initialised))
            CoUninitialize();
    });
    IShellLinkW *link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void **>(&link))))
        return false;
    const auto release = qScopeGuard([&] { link->Release(); });
    IPersistFile *file = nullptr;
    if (FAILED(link->SetPath(
                reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(target).utf16())))
        || FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file))))
        return false;
    const bool saved = SUCCEEDED(file->Save(
            reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(at).utf16()), TRUE));
    file->Release();
    return saved;
}
#endif

qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // The field must include its colon. From "VmRSS:   5120 kB", cutting the field and
        // trimming leaves "5120 kB", and the part before the space gives 5120.
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void addFolderThenNameRows()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("expected");

    // Folders compare before names. '-' sorts before '/', so C:/a-b comes ahead of C:/a/b, where a
    // comparison part by part would swap them. c:/z falls between the C: folders and D:/a because
    // case is ignored.
    QTest::newRow("folders as whole strings, drive letters without case")
            << QStringList { u"C:/a/b/x.txt"_s, u"C:/a-b/y.txt"_s, u"C:/a/z.txt"_s,
                             u"C:/x.txt"_s,     u"D:/a/w.txt"_s,   u"c:/z/v.txt"_s }
            << QStringList { u"C:/x.txt"_s,     u"C:/a/z.txt"_s, u"C:/a-b/y.txt"_s,
                             u"C:/a/b/x.txt"_s, u"c:/z/v.txt"_s, u"D:/a/w.txt"_s };
    QTest::newRow("same list with plain folders")
            << QStringList { u"/r/a/b/x.txt"_s, u"/r/a-b/y.txt"_s, u"/r/a/z.txt"_s,
                             u"/r/x.txt"_s,     u"/s/a/w.txt"_s,   u"/R/z/v.txt"_s }
            << QStringList { u"/r/x.txt"_s,     u"/r/a/z.txt"_s, u"/r/a-b/y.txt"_s,
                             u"/r/a/b/x.txt"_s, u"/R/z/v.txt"_s, u"/s/a/w.txt"_s };
    // By character code 'B' would come before 'a'.
    QTest::newRow("case ignored in names") << QStringList { u"/d/B.txt"_s, u"/d/a.txt"_s }
                                           << QStringList { u"/d/a.txt"_s, u"/d/B.txt"_s };
    // '1' sorts before '2', so file10 precedes file2.
    QTest::newRow("no numeric ordering") << QStringList { u"/d/file2.txt"_s, u"/d/file10.txt"_s }
                                         << QStringList { u"/d/file10.txt"_s, u"/d/file2.txt"_s };
    // Compared as whole paths, /a/a.txt would come first; the shorter folder decides instead.
    QTest::newRow("root files first") << QStringList { u"/a/a.txt"_s, u"/x.txt"_s }
                                      << QStringList { u"/x.txt"_s, u"/a/a.txt"_s };
    QTest::newRow("one path") << QStringList { u"/q/z.txt"_s } << QStringList { u"/q/z.txt"_s };
    QTest::newRow("already in order")
            << QStringList { u"/a/1"_s, u"/a/2"_s, u"/a/b/1"_s, u"/b/0"_s }
            << QStringList { u"/a/1"_s, u"/a/2"_s, u"/a/b/1"_s, u"/b/0"_s };
}

} // namespace TestHelpers
