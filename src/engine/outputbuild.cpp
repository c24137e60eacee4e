// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The build's checks, its order and its write loop.
#include "outputbuild.h"

#include "buildstops.h"
#include "filenames.h"
#include "outputtarget.h"
#include "outputwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Painting a progress bar costs more than copying a small file, so progress
// is told a few dozen times a second rather than once per file.
constexpr qint64 ProgressInterval = 40; // ms

// Whether the list holds the output path as typed, spelt as the list spells
// its paths (an output listed and deleted since has no other name). On Unix
// a spelling that cleaning would change is left to the output target, which
// asks the system: after a link, ".." leads elsewhere than the text says. On
// Windows the folder is read as the target reads it, and the name joined.
bool outputListedAsIs(const QString &folder, const QString &name, const QStringList &paths)
{
#ifdef Q_OS_WIN
    const QString full = FileNames::folderBeforeName(folder);
    if (full.isEmpty())
        return false;
    const QString absolute = FileNames::spellingOf(full + name);
#else
    const QString typed = folder.isEmpty() ? name : folder + u'/' + name;
    const QString absolute =
            QDir::isAbsolutePath(typed) ? typed : QDir::currentPath() + u'/' + typed;
    if (!FileNames::isCleanAbsolute(absolute))
        return false;
#endif
    return paths.contains(absolute, FileNames::caseSensitivity());
}

// A failure of the output names it: the message of a full disk alone would
// not say which file filled it.
QString outputNotWritten(const QString &output, const QString &reason)
{
    return QCoreApplication::translate("MainWindow", "%1 could not be written: %2")
            .arg(output, reason);
}

} // namespace

OutputBuild::OutputBuild(QStringList paths, Options options)
    : m_paths(std::move(paths))
    , m_options(std::move(options))
{ }

OutputBuild::Outcome OutputBuild::run(const Progress &progress)
{
    if (m_paths.isEmpty())
        return Outcome::NoFiles;
    const Outcome target = checkTarget();
    if (target != Outcome::Written)
        return target;
    if (m_options.groupByFolder)
        sortByFolderThenName(m_paths);
    return write(progress);
}

OutputBuild::Outcome OutputBuild::fail(Outcome outcome, const QString &error)
{
    m_error = error;
    return outcome;
}

// The folder is made before the name is looked at, so a folder made for a
// name that is then refused stays.
OutputBuild::Outcome OutputBuild::checkTarget()
{
    // Said as it is: the folder Qt would make of the text is another one.
    if (FileNames::slashInLiteralName(m_options.folder))
        return fail(Outcome::FolderNotCreated,
                    QCoreApplication::translate("MainWindow",
                                                "%1 is not a folder: behind \\\\?\\ every "
                                                "character belongs to a name, and no name may "
                                                "hold “/”.")
                            .arg(m_options.folder));
    // A folder Qt would read relative to the working folder ("\\?\Volume{…}")
    // is taken where the system mounts it, or refused.
    const QString plain = FileNames::plainPath(m_options.folder);
    if (plain.isEmpty() && !m_options.folder.isEmpty())
        return fail(Outcome::FolderNotCreated,
                    QCoreApplication::translate(
                            "MainWindow",
                            "%1 is not a folder on a drive or a network share: the system reads "
                            "it as a device, or as a volume that has no drive letter or folder.")
                            .arg(m_options.folder));
    m_options.folder = plain;
    const QDir folder(m_options.folder);
    if (!OutputTarget::makeFolder(m_options.folder))
        return fail(Outcome::FolderNotCreated, folder.absolutePath());

    QString name = m_options.name.trimmed();
    if (name.isEmpty())
        name = u"output.txt"_s;
    switch (FileNames::outputNameProblem(name)) {
    case FileNames::NameProblem::PathSeparator:
        return Outcome::NameHasSeparator;
    case FileNames::NameProblem::TrailingDot:
        return Outcome::NameEndsWithDot;
    case FileNames::NameProblem::None:
        break;
    }

    m_name = name;
    m_outputPath = folder.filePath(name);
    if (outputListedAsIs(m_options.folder, name, m_paths))
        return Outcome::OutputListed;
    return Outcome::Written;
}

// A stop asked for during the build cancels it; the program then ends as
// the stop asked, once the earlier output is back (stops outlives target).
OutputBuild::Outcome OutputBuild::write(const Progress &progress)
{
    const BuildStops stops;
    OutputTarget target;
    switch (target.open(m_options.folder, m_name, m_paths)) {
    case OutputTarget::Result::Listed:
        return Outcome::OutputListed;
    case OutputTarget::Result::Failed:
        return fail(Outcome::WriteFailed, target.errorString());
    case OutputTarget::Result::Opened:
        break;
    }
#ifdef Q_OS_WIN
    // The path as typed, unless Windows reads it as another file than the
    // one written ("v2.." joined to a name is read as "v2."): then the
    // written file's own spelling.
    if (FileNames::absolutePath(m_outputPath).compare(target.resolvedPath(), Qt::CaseInsensitive)
        != 0)
        m_outputPath = target.resolvedPath();
#endif

    // Whatever can fail before the first byte fails while the output is
    // still as it was.
    std::optional<OutputWriter> made;
    try {
        made.emplace(target.device());
    } catch (const std::bad_alloc &) {
        target.cancel();
        return fail(Outcome::WriteFailed, qt_error_string(ENOMEM));
    }
    if (BuildStops::requested()) {
        target.cancel();
        return fail(Outcome::WriteFailed, BuildStops::stopped());
    }
    OutputWriter &writer = *made;

    const int total = count();
    const auto tell = [&](int done) {
        if (progress)
            progress(done, total);
    };
    tell(0);

    // An input that turns out to be the file written over is recognised as
    // it is opened, whatever spelling led to it.
    quint64 device = 0;
    quint64 index = 0;
    if (target.replacedFile(&device, &index))
        writer.refuseInput(device, index);
    QElapsedTimer sinceTold;
    sinceTold.start();
    bool written = true;
    QString error;
    try {
        for (int i = 0; i < total && written; ++i) {
            written = !BuildStops::requested()
                    && writer.writeRecord(m_paths.at(i), m_options.withHeaders);
            if (written && (i + 1 == total || sinceTold.hasExpired(ProgressInterval))) {
                tell(i + 1);
                sinceTold.restart();
            }
        }
        written = written && !BuildStops::requested() && writer.finish();
        error = BuildStops::requested() ? BuildStops::stopped()
                : writer.outputFailed() ? outputNotWritten(m_outputPath, writer.errorString())
                                        : writer.errorString();
    } catch (const std::bad_alloc &) {
        written = false;
        error = qt_error_string(ENOMEM);
    }
    if (!written) {
        target.cancel();
        if (writer.inputWasRefused())
            return Outcome::OutputListed;
        if (!target.earlierOutputKept())
            error += u'\n' + target.earlierOutputNote();
        return fail(Outcome::WriteFailed, error);
    }
    if (!target.commit())
        return fail(Outcome::WriteFailed, target.errorString());
    return Outcome::Written;
}

// Each path's two keys are taken once instead of at every comparison. A
// listed path that starts with a single slash is absolute and clean, so its
// folder and name are parts of it; only other spellings need QFileInfo to
// split them.
void OutputBuild::sortByFolderThenName(QStringList &paths)
{
    struct Keyed
    {
        QStringView folder;
        QStringView name;
        qsizetype index;
    };
    QStringList split; // keys QFileInfo had to make, kept for the views
    QList<Keyed> keyed;
    keyed.reserve(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString &path = paths.at(i);
        if (path.startsWith(u'/') && !path.startsWith(u"//")) {
            const qsizetype slash = path.lastIndexOf(u'/');
            keyed.append({ QStringView(path).left(std::max<qsizetype>(slash, 1)),
                           QStringView(path).mid(slash + 1), i });
        } else {
            const QFileInfo info(path);
            split.append(info.absolutePath());
            split.append(info.fileName());
            keyed.append({ split.at(split.size() - 2), split.last(), i });
        }
    }
    const auto before = [](const Keyed &a, const Keyed &b) {
        const int folder = FileNames::compareIgnoringCase(a.folder, b.folder);
        if (folder != 0)
            return folder < 0;
        return FileNames::compareIgnoringCase(a.name, b.name) < 0;
    };
    // A list added folder by folder is in order already: one pass tells,
    // where sorting would compare each path some seventeen times.
    if (std::is_sorted(keyed.cbegin(), keyed.cend(), before))
        return;
    std::sort(keyed.begin(), keyed.end(), before);
    QStringList sorted;
    sorted.reserve(paths.size());
    for (const Keyed &key : std::as_const(keyed))
        sorted.append(paths.at(key.index));
    paths = std::move(sorted);
}
