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
