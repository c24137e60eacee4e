#include "addfilestolist.h"

#include "filelistitem.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSet>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Whether QFileInfo::absoluteFilePath() would give the path back unchanged:
// absolute, no empty, "." or ".." segment, no trailing separator. Paths from
// the browser, a drop or a pasted list nearly always are, and for them its
// conversions are the largest cost of adding a row.
bool isCleanAbsolute(const QString &path)
{
#ifdef Q_OS_UNIX
    const qsizetype n = path.size();
    if (n < 2 || path.front() != u'/' || path.back() == u'/')
        return false;
    const QChar *c = path.constData();
    // Past the end counts as a separator, so "/." and "/.." at the end are
    // caught like "/./" and "/../".
    const auto at = [&](qsizetype i) { return i < n ? c[i] : QChar(u'/'); };
    for (qsizetype i = 0; i < n; ++i) {
        if (c[i] != u'/')
            continue;
        const QChar next = at(i + 1);
        if (next == u'/')
            return false;
        if (next == u'.' && (at(i + 2) == u'/' || (at(i + 2) == u'.' && at(i + 3) == u'/')))
            return false;
    }
    return true;
#else
    Q_UNUSED(path);
    return false;
#endif
}

// What QFileInfo::isFile() tells, by one stat() without the file
// information object around it, which costs as much again as the call.
bool isRegularFile(const QString &cleanAbsolute)
{
#ifdef Q_OS_UNIX
    struct stat st = {};
    return ::stat(QFile::encodeName(cleanAbsolute).constData(), &st) == 0 && S_ISREG(st.st_mode);
#else
    return QFileInfo(cleanAbsolute).isFile();
#endif
}

} // namespace

void addFilesToList(QListWidget *list, const QStringList &paths)
{
    // Rebuilt on every call so that removed, cleared or moved rows are seen
    // exactly as they are now.
    QSet<QString> seen;
    const int existing = list->count();
    seen.reserve(existing + paths.size());
    for (int row = 0; row < existing; ++row)
        seen.insert(list->item(row)->data(Qt::UserRole).toString());

    QList<QListWidgetItem *> added;
    for (const QString &path : paths) {
        // A listed path is passed over whether or not it is still a file, so
        // the set is asked first and the disk only for paths not yet seen.
        QString absolute;
        if (isCleanAbsolute(path)) {
            if (seen.contains(path) || !isRegularFile(path))
                continue;
            absolute = path;
        } else {
            const QFileInfo info(path);
            absolute = info.absoluteFilePath();
            // isFile() is false for a path that does not exist, and asks the
            // disk once where exists() and isFile() would ask twice.
            if (seen.contains(absolute) || !info.isFile())
                continue;
        }
        seen.insert(absolute);
        added.append(new FileListItem(absolute));
    }

    // Rows still go in one at a time and at the end, but with the view's
    // updates held back a large import does not repaint per row.
    const bool updates = list->updatesEnabled();
    list->setUpdatesEnabled(false);
    for (QListWidgetItem *item : std::as_const(added))
        list->insertItem(list->count(), item);
    list->setUpdatesEnabled(updates);
}
