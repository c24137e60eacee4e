#include "filenames.h"

#include <QFileInfo>

Qt::CaseSensitivity FileNames::caseSensitivity()
{
    return Qt::CaseInsensitive;
}

// Drive letters, UNC paths and both separators: QFileInfo decides.
bool FileNames::isCleanAbsolute(const QString &)
{
    return false;
}

bool FileNames::isRegularFile(const QString &cleanAbsolute)
{
    return QFileInfo(cleanAbsolute).isFile();
}

// Only the spelling is looked at; the disk is not asked, so adding stays as
// cheap as before.
QString FileNames::systemSpelling(const QString &absolute)
{
    QString path = absolute;
    // "\\?\" hands the rest to the file system exactly as written, "\\.\"
    // after the usual clean-up; both name the same file as the plain path.
    const bool literal = path.startsWith(u"//?/");
    if (literal || path.startsWith(u"//./")) {
        if (path.mid(4, 4).compare(u"UNC/", Qt::CaseInsensitive) == 0)
            path = u"//" + path.mid(8);
        else if (path.size() > 5 && path.at(5) == u':')
            path = path.mid(4);
        else
            return absolute; // a device or volume name, not a drive path
    }
    if (literal)
        return path;
    // Dots and spaces at the end of each name are dropped; a name made of
    // nothing else is left alone.
    QStringList parts = path.split(u'/');
    for (QString &part : parts) {
        qsizetype end = part.size();
        while (end > 0 && (part.at(end - 1) == u'.' || part.at(end - 1) == u' '))
            --end;
        if (end > 0 && end < part.size())
            part.truncate(end);
    }
    return parts.join(u'/');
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
