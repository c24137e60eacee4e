// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// File-name rules and the cheap regular-file test on Unix.
#include "filenames.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cstring>

namespace {

// Paths shorter than this are copied on the stack.
constexpr qsizetype ShortName = 1024;

} // namespace

Qt::CaseSensitivity FileNames::caseSensitivity()
{
    return Qt::CaseSensitive;
}

// Absolute, no empty, "." or ".." segment, no trailing separator. Paths from
// the browser, a drop or a pasted list nearly always are, and for them the
// conversions of QFileInfo::absoluteFilePath() are the largest cost of
// adding a row.
bool FileNames::isCleanAbsolute(const QString &path)
{
    const qsizetype n = path.size();
    if (n < 2 || path.front() != u'/' || path.back() == u'/')
        return false;
    const QStringView view(path);
    // Past the end counts as a separator, so "/." and "/.." at the end are
    // caught like "/./" and "/../". The separators are found by Qt's
    // search, many characters at a time.
    const auto at = [&](qsizetype i) { return i < n ? view[i] : QChar(u'/'); };
    for (qsizetype i = 0; i >= 0; i = view.indexOf(u'/', i + 1)) {
        const QChar next = at(i + 1);
        if (next == u'/')
            return false;
        if (next == u'.' && (at(i + 2) == u'/' || (at(i + 2) == u'.' && at(i + 3) == u'/')))
            return false;
    }
    return true;
}

bool FileNames::isNameable(const QString &path)
{
    return QtPrivate::isLatin1(path) || QStringView(path).isValidUtf16();
}

// One stat() without the file information object around it, which costs as
// much again as the call. Nearly every path is ASCII, whose bytes are its
// characters: those are copied as they are, without an allocation.
bool FileNames::isRegularFile(const QString &cleanAbsolute)
{
    struct stat st = {};
    const qsizetype size = cleanAbsolute.size();
    if (size < ShortName && QtPrivate::isAscii(cleanAbsolute)) {
        char name[ShortName];
        const auto *units = reinterpret_cast<const char16_t *>(cleanAbsolute.constData());
        for (qsizetype i = 0; i < size; ++i)
            name[i] = char(units[i]);
        name[size] = '\0';
        // A NUL inside would name a shorter path: Qt hands no such name on.
        if (std::memchr(name, '\0', size_t(size)) == nullptr)
            return ::stat(name, &st) == 0 && S_ISREG(st.st_mode);
        return false;
    }
    const QByteArray name = systemName(cleanAbsolute);
    return !name.isEmpty() && ::stat(name.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// isFile() first: a regular file, nearly every path, asks the disk once.
FileNames::FileKind FileNames::kindOf(const QString &absolute)
{
    const QFileInfo info(absolute);
    if (info.isFile())
        return FileKind::Regular;
    return info.exists() ? FileKind::Other : FileKind::Missing;
}

QString FileNames::systemSpelling(const QString &absolute,
                                  QHash<QString, QString> * /*longFolders*/)
{
    return absolute;
}

QString FileNames::plainPath(const QString &path)
{
    return path;
}

QString FileNames::absolutePath(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

bool FileNames::slashInLiteralName(const QString & /*path*/)
{
    return false;
}

bool FileNames::needsLiteralPrefix(const QString & /*path*/)
{
    return false;
}

QByteArray FileNames::systemName(const QString &path)
{
    if (!isNameable(path))
        return {};
    QByteArray name = QFile::encodeName(path);
    if (name.contains('\0'))
        return {};
    return name;
}

// Any other name, dots and spaces at the end included, is a file of exactly
// that name.
FileNames::NameProblem FileNames::outputNameProblem(const QString &name)
{
    return name.contains(u'/') ? NameProblem::PathSeparator : NameProblem::None;
}
