// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// File-name rules on Windows, and how Windows reads a spelling.
#include "filenames.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <iterator>
#include <string>

using namespace Qt::StringLiterals;

Qt::CaseSensitivity FileNames::caseSensitivity()
{
    return Qt::CaseInsensitive;
}

// Drive letters, UNC paths and both separators: QFileInfo decides.
bool FileNames::isCleanAbsolute(const QString &)
{
    return false;
}

bool FileNames::isNameable(const QString & /*path*/)
{
    return true;
}

bool FileNames::isRegularFile(const QString &cleanAbsolute)
{
    return QFileInfo(cleanAbsolute).isFile();
}

namespace {

// A drive letter is read without its case.
bool lowerCaseDrive(QStringView path)
{
    return path.size() >= 2 && path.at(1) == u':' && path.at(0) >= u'a' && path.at(0) <= u'z';
}

// The long form of every short name in an existing path, as the system
// keeps it; the path itself where there is none.
QString longNames(const QString &path)
{
    // The plain form where it is short enough: not every system expands a
    // short name behind the long-path prefix (Wine gives it back as it is).
    const QString native = QDir::toNativeSeparators(path);
    const std::wstring name =
            (native.size() < MAX_PATH ? native : FileNames::extendedLengthName(path))
                    .toStdWString();
    const DWORD size = GetLongPathNameW(name.c_str(), nullptr, 0);
    if (size == 0)
        return path;
    std::wstring longName(size, L'\0');
    const DWORD written = GetLongPathNameW(name.c_str(), longName.data(), size);
    if (written == 0 || written >= size)
        return path;
    longName.resize(written);
    QString spelt = QDir::fromNativeSeparators(QString::fromStdWString(longName));
    if (spelt.startsWith(u"//?/UNC/"))
        spelt = u"//"_s + spelt.mid(8);
    else if (spelt.startsWith(u"//?/"))
        spelt = spelt.mid(4);
    return spelt;
}

// Whether a name that the system keeps ends in a dot or a space: asked for
// its long form, the path would be read up to that name as a plain path is,
// and those would be lost.
bool keepsDotOrSpace(QStringView path)
{
    return path.contains(u"./") || path.contains(u" /") || path.endsWith(u'.')
            || path.endsWith(u' ');
}

} // namespace

// Only the spelling is looked at, and most paths are only scanned. Only a
// path with a name shaped like a short alias is asked of the disk, and where
// that is one of its folders, the folder is asked once.
QString FileNames::systemSpelling(const QString &absolute, QHash<QString, QString> *longFolders)
{
    QString spelt = windowsReading(absolute);
    if (mayHoldShortName(spelt) && !spelt.startsWith(u"//") && !keepsDotOrSpace(spelt)) {
        const qsizetype slash = spelt.lastIndexOf(u'/');
        const QStringView leaf = QStringView(spelt).sliced(slash + 1);
        // Below a drive's root, a leaf that is no alias keeps its spelling.
        if (longFolders && slash > 2 && !mayHoldShortName(leaf)) {
            const QString folder = spelt.first(slash);
            auto it = longFolders->constFind(folder);
            if (it == longFolders->cend())
                it = longFolders->insert(folder, longNames(folder));
            spelt = *it + u'/' + leaf;
        } else {
            spelt = longNames(spelt);
        }
    }
    if (lowerCaseDrive(spelt))
        spelt[0] = spelt.at(0).toUpper();
    return spelt;
}

namespace {

// Both separators as "/", the prefixes kept (QDir::fromNativeSeparators()
// drops "\\?\").
QString withSlashes(const QString &path)
{
    return QString(path).replace(u'\\', u'/');
}

} // namespace

QString FileNames::extendedLengthName(const QString &absolute)
{
    QString path = withSlashes(absolute);
    if (path.startsWith(u"//?/") || path.startsWith(u"//./"))
        return QDir::toNativeSeparators(path);
    // A separator at the end keeps the last name's dots and spaces.
    const bool separatorAtEnd = path.endsWith(u'/') && path.size() > 3;
    path = windowsReading(QDir::cleanPath(path) + (separatorAtEnd ? u"/"_s : QString()));
    if (path.size() >= 3 && path.at(1) == u':' && path.at(2) == u'/')
        return u"\\\\?\\"_s + QDir::toNativeSeparators(path);
    if (path.startsWith(u"//"))
        return u"\\\\?\\UNC\\"_s + QDir::toNativeSeparators(path.mid(2));
    return QDir::toNativeSeparators(path);
}

namespace {

QString fromWide(const wchar_t *text)
{
    return QString::fromWCharArray(text);
}

// The folder a volume ("\\?\Volume{…}\") is mounted at, a drive's root
// or a folder; empty where it is mounted nowhere.
QString mountOfVolume(const QString &volume)
{
    const std::wstring name = QString(volume + u'\\').toStdWString();
    wchar_t paths[1024] = {};
    DWORD length = 0;
    if (!GetVolumePathNamesForVolumeNameW(name.c_str(), paths, DWORD(std::size(paths)), &length)
        || paths[0] == L'\0')
        return {};
    return QDir::fromNativeSeparators(fromWide(paths));
}

// The drive whose device is the given one ("\Device\HarddiskVolume1");
// empty where no drive letter leads to it.
QString driveOfDevice(QStringView device)
{
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        const wchar_t drive[] = { letter, L':', L'\0' };
        wchar_t target[1024] = {};
        if (QueryDosDeviceW(drive, target, DWORD(std::size(target))) != 0
            && device.compare(fromWide(target), Qt::CaseInsensitive) == 0)
            return QString::fromWCharArray(drive, 2) + u'/';
    }
    return {};
}

} // namespace

namespace {

// "\\?\" as the system recognises it, with backslashes: only then is every
// character after it the names' own.
bool isLiteralText(const QString &path)
{
    return path.startsWith(u"\\\\?\\");
}

} // namespace

bool FileNames::slashInLiteralName(const QString &path)
{
    return isLiteralText(path) && path.indexOf(u'/', 4) >= 0;
}

QString FileNames::plainPath(const QString &path)
{
    // The system reads nothing for such a text, and neither may Qt, which
    // would take the "/" for a separator.
    if (slashInLiteralName(path))
        return path;
    const QString spelt = withSlashes(path);
    // Only "\\?\" itself, in backslashes, hands the rest on as written: the
    // system reads the prefix spelt with a "/" as it reads "\\.\", every
    // name cleaned and trimmed.
    if (!isLiteralText(path) && spelt.startsWith(u"//?/"))
        return plainPath(u"//./"_s + path.sliced(4));
    const bool literal = spelt.startsWith(u"//?/");
    if (!literal && !spelt.startsWith(u"//./"))
        return path;
    const QStringView after = QStringView(spelt).sliced(4);
    const bool drive = after.size() >= 2 && after.at(1) == u':' && after.at(0).isLetter();
    const bool share = after.startsWith(u"UNC/", Qt::CaseInsensitive);
    // Qt keeps "\\.\" and hands it on, and reads "\\?\" before a drive as
    // the plain drive path.
    if (drive || (share && !literal))
        return path;
    QString root; // where the system mounts what the prefix names
    QStringView rest;
    if (share) {
        root = u"//"_s;
        rest = after.sliced(3);
    } else if (after.startsWith(u"Volume{", Qt::CaseInsensitive)) {
        const qsizetype end = after.indexOf(u'/');
        const QStringView volume = end < 0 ? after : after.first(end);
        root = mountOfVolume(u"\\\\?\\"_s + volume);
        rest = end < 0 ? QStringView() : after.sliced(end);
    } else if (after.startsWith(u"GLOBALROOT/Device/", Qt::CaseInsensitive)) {
        const qsizetype end = after.indexOf(u'/', 18);
        const QStringView device = (end < 0 ? after : after.first(end)).sliced(10);
        root = driveOfDevice(device.toString().replace(u'/', u'\\'));
        rest = end < 0 ? QStringView() : after.sliced(end);
    } else if (!literal) {
        return path; // a device, which the system opens as one
    }
    if (root.isEmpty())
        return {};
    if (root.endsWith(u'/') && rest.startsWith(u'/'))
        rest = rest.sliced(1);
    const QString plain = root + rest;
    // Behind "\\?\" every name stands as written: where the plain path would
    // be read otherwise, the literal one is what names the file.
    if (literal && trimmedAsWindowsReads(rest) != rest) {
        if (plain.startsWith(u"//"))
            return u"//?/UNC/"_s + plain.sliced(2);
        return u"//?/"_s + plain;
    }
    return plain;
}

QString FileNames::fullPathName(const QString &path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return {};
    if (isLiteralText(path))
        return slashInLiteralName(path) ? QString() : path;
    // Qt's own form of the literal prefix, whose "/" are its separators.
    if (path.startsWith(u"//?/"))
        return u"\\\\?\\"_s + QString(path.sliced(4)).replace(u'/', u'\\');
    const auto *text = reinterpret_cast<const wchar_t *>(path.utf16());
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetFullPathNameW(text, MAX_PATH, buffer, nullptr);
    if (length == 0)
        return {};
    if (length < MAX_PATH)
        return QString::fromWCharArray(buffer, length);
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(text, length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return {};
    return QString::fromWCharArray(full.data(), written);
}

QString FileNames::folderBeforeName(const QString &folder)
{
    const QString text = folder.isEmpty() ? u"."_s : folder;
    if (isLiteralText(text)) {
        const QString full = fullPathName(text);
        return full.isEmpty() || full.endsWith(u'\\') ? full : full + u'\\';
    }
    // Any plain name stands for the one joined: only the folder's part of
    // the reading is kept.
    const bool separatorAtEnd = text.endsWith(u'/') || text.endsWith(u'\\');
    const QString full = fullPathName(text + (separatorAtEnd ? u"x"_s : u"\\x"_s));
    if (!full.endsWith(u"\\x"))
        return {};
    return full.chopped(1);
}

QString FileNames::literalName(const QString &fullPath)
{
    if (fullPath.startsWith(u"\\\\?\\"))
        return fullPath;
    if (fullPath.startsWith(u"\\\\.\\"))
        return u"\\\\?\\"_s + fullPath.sliced(4);
    if (fullPath.startsWith(u"\\\\"))
        return u"\\\\?\\UNC\\"_s + fullPath.sliced(2);
    return u"\\\\?\\"_s + fullPath;
}

// Qt hands a path to the system through GetFullPathNameW once more, which
// drops one dot from a name inside it: a spelling is taken only when that
// second reading gives the same path back.
QString FileNames::spellingOf(const QString &fullPath)
{
    QString plain = fullPath;
    if (plain.startsWith(u"\\\\?\\UNC\\", Qt::CaseInsensitive)) {
        plain = u"\\\\"_s + plain.sliced(8);
    } else if (plain.startsWith(u"\\\\?\\") || plain.startsWith(u"\\\\.\\")) {
        const QStringView rest = QStringView(plain).sliced(4);
        if (rest.size() < 2 || rest.at(1) != u':' || !rest.at(0).isLetter())
            return withSlashes(fullPath); // a device or a volume
        plain = rest.toString();
    }
    const QString slashed = withSlashes(plain);
    for (const QString &candidate : { joinableSpelling(slashed), slashed }) {
        if (fullPathName(candidate) == plain) {
            QString spelt = candidate;
            if (lowerCaseDrive(spelt))
                spelt[0] = spelt.at(0).toUpper();
            return spelt;
        }
    }
    if (slashed.startsWith(u"//"))
        return u"//?/UNC/"_s + slashed.sliced(2);
    return u"//?/"_s + slashed;
}

// Qt's own absolute form wherever Qt opens the file Windows reads for the
// text, as a row has always held it; another spelling only where Qt's
// second reading would lead elsewhere. Qt keeps a space at the end of a
// path, which every other reading drops: such a form is never taken.
QString FileNames::absolutePath(const QString &path)
{
    const QString full = fullPathName(path);
    if (full.isEmpty())
        return {};
    const QString qtForm = QFileInfo(path).absoluteFilePath();
    if (!qtForm.endsWith(u' ')
        && literalName(fullPathName(qtForm)).compare(literalName(full), Qt::CaseInsensitive) == 0)
        return qtForm;
    const QString spelt = spellingOf(full);
    return spelt.startsWith(u"//?/") || spelt.startsWith(u"//./") ? QString() : spelt;
}

// One question of the disk for nearly every path; only a link is opened,
// to learn what the system opens through it.
FileNames::FileKind FileNames::kindOf(const QString &absolute)
{
    const QString full = fullPathName(absolute);
    if (full.isEmpty())
        return FileKind::Missing;
    const std::wstring name = literalName(full).toStdWString();
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data))
        return FileKind::Missing;
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? FileKind::Other
                                                                : FileKind::Regular;
    const HANDLE h =
            CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FileKind::Missing; // a link that leads nowhere
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool regular = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info)
            && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    CloseHandle(h);
    return regular ? FileKind::Regular : FileKind::Other;
}

bool FileNames::needsLiteralPrefix(const QString &path)
{
    const QString spelt = withSlashes(path);
    return spelt.startsWith(u"//?/") && windowsReading(spelt).startsWith(u"//?/");
}

FileNames::NameProblem FileNames::outputNameProblem(const QString &name)
{
    // The backslash separates folders too, and a colon names a drive or, on
    // NTFS, a hidden stream ("a:b.txt" writes into a stream of a file "a").
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(u':'))
        return NameProblem::PathSeparator;
    // Windows drops dots and spaces at the end of a name, and the name comes
    // trimmed: "out.txt." would be written as the file "out.txt", which is
    // not the file asked for.
    if (name.endsWith(u'.'))
        return NameProblem::TrailingDot;
    return NameProblem::None;
}
