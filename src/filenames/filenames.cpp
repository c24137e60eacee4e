// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// File-name rules shared by every platform.
#include "filenames.h"

#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool isDotsAlone(QStringView name)
{
    return !name.isEmpty()
            && std::all_of(name.begin(), name.end(), [](QChar c) { return c == u'.'; });
}

// Where the drive path or share inside a "\\.\" or "\\?\" prefix starts, and
// what the plain path puts before it; -1 for a device or a volume.
qsizetype plainStart(QStringView path, QString *plainPrefix)
{
    if (path.mid(4, 4).compare(u"UNC/", Qt::CaseInsensitive) == 0) {
        *plainPrefix = u"//"_s;
        return 8;
    }
    if (path.size() > 5 && path.at(5) == u':' && path.at(4).isLetter())
        return 4;
    return -1;
}

} // namespace

QString FileNames::localFile(const QUrl &url)
{
    if (!url.isLocalFile() || url.host().compare(u"localhost"_s, Qt::CaseInsensitive) != 0)
        return url.toLocalFile();
    QUrl local(url);
    local.setHost(QString());
    return local.toLocalFile();
}

int FileNames::compareIgnoringCase(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t *x = a.utf16();
    const char16_t *y = b.utf16();
    qsizetype same = 0;
    while (same < common && x[same] == y[same])
        ++same;
    if (same == a.size() && same == b.size())
        return 0;
    // Letters are compared whole: a pair of surrogates is not split.
    if (same > 0 && QChar::isHighSurrogate(x[same - 1]))
        --same;
    return a.sliced(same).compare(b.sliced(same), Qt::CaseInsensitive);
}

QString FileNames::trimmedAsWindowsReads(QStringView path)
{
    QString read;
    read.reserve(path.size());
    qsizetype start = 0;
    while (start <= path.size()) {
        qsizetype end = path.indexOf(u'/', start);
        const bool last = end < 0;
        if (last)
            end = path.size();
        QStringView name = path.sliced(start, end - start);
        if (name != u"." && name != u"..") {
            if (last) {
                while (!name.isEmpty() && (name.back() == u'.' || name.back() == u' '))
                    name.chop(1);
            } else if (name.endsWith(u'.') && !isDotsAlone(name)) {
                name.chop(1);
            }
        }
        read += name;
        if (last)
            break;
        read += u'/';
        start = end + 1;
    }
    return read;
}

QString FileNames::windowsReading(const QString &absolute)
{
    QString read;
    if (absolute.startsWith(u"//?/") || absolute.startsWith(u"//./")) {
        QString prefix;
        const qsizetype start = plainStart(absolute, &prefix);
        if (start < 0)
            return absolute; // a device or a volume, not a drive path or share
        const QStringView rest = QStringView(absolute).sliced(start);
        read = prefix + trimmedAsWindowsReads(rest);
        // "\\?\" hands the rest to the file system as it is written: where
        // the plain path would be read otherwise, only the prefix names it.
        if (absolute.at(2) == u'?' && QStringView(read).sliced(prefix.size()) != rest)
            return absolute;
    } else {
        read = trimmedAsWindowsReads(absolute);
    }
    if (read.size() >= 2 && read.at(1) == u':' && read.at(0) >= u'a' && read.at(0) <= u'z')
        read[0] = read.at(0).toUpper();
    // The path itself where nothing changed, which shares its characters.
    return read == absolute ? absolute : read;
}

bool FileNames::mayHoldShortName(QStringView path)
{
    qsizetype tilde = path.indexOf(u'~');
    while (tilde >= 0) {
        const qsizetype start = path.lastIndexOf(u'/', tilde) + 1;
        qsizetype end = path.indexOf(u'/', tilde);
        if (end < 0)
            end = path.size();
        const QStringView name = path.sliced(start, end - start);
        const qsizetype dot = name.indexOf(u'.');
        const QStringView base = dot < 0 ? name : name.first(dot);
        const qsizetype at = tilde - start;
        // Windows numbers its aliases ("~1"); Wine gives them letters too
        // ("TST_~RUO").
        if (at < base.size() - 1 && base.at(at + 1).isLetterOrNumber() && base.size() <= 8
            && (dot < 0 || (name.size() - dot - 1 <= 3 && name.indexOf(u'.', dot + 1) < 0)))
            return true;
        tilde = path.indexOf(u'~', tilde + 1);
    }
    return false;
}

QString FileNames::joinableSpelling(const QString &read)
{
    if (read.startsWith(u"//?/") || read.startsWith(u"//./"))
        return read;
    QString spelt;
    spelt.reserve(read.size() + 4);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= read.size(); ++i) {
        if (i < read.size() && read.at(i) != u'/')
            continue;
        const QStringView name = QStringView(read).sliced(start, i - start);
        spelt += name;
        if (name.endsWith(u'.') && !isDotsAlone(name))
            spelt += u'.';
        if (i < read.size())
            spelt += u'/';
        start = i + 1;
    }
    return spelt;
}
