// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The build's checks, its order and its write loop.
#include "outputbuild.h"

#include "fileidentity.h"
#include "filenames.h"
#include "outputwriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Painting a progress bar costs more than copying a small file, so progress
// is told a few dozen times a second rather than once per file.
constexpr qint64 ProgressInterval = 40; // ms

// Whether the list holds the output path itself, spelt as the list spells
// its paths.
bool outputListedAsIs(const QString &outputPath, const QStringList &paths)
{
    return paths.contains(QDir::cleanPath(QFileInfo(outputPath).absoluteFilePath()),
                          FileNames::caseSensitivity());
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
    const QDir folder(m_options.folder);
    if (!folder.exists() && !folder.mkpath(u"."_s))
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

    m_outputPath = folder.filePath(name);
    if (outputListedAsIs(m_outputPath, m_paths))
        return Outcome::OutputListed;
    return Outcome::Written;
}

OutputBuild::Outcome OutputBuild::write(const Progress &progress)
{
    // The old output stays untouched until every byte of the new one is
    // written into a temporary file beside it. Where no temporary file can
    // be made there, the output is written in place, and so every listed
    // path is compared with it by identity before it is cut short; either
    // way an input that turns out to be the output is recognised as it is
    // opened.
    QSaveFile output(m_outputPath);
    const bool replaceWhole = output.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (!replaceWhole && FileIdentity::listed(m_outputPath, m_paths))
        return Outcome::OutputListed;
    if (!replaceWhole) {
        output.setDirectWriteFallback(true);
        if (!output.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return fail(Outcome::WriteFailed, output.errorString());
    }

    const int total = count();
    const auto tell = [&](int done) {
        if (progress)
            progress(done, total);
    };
    tell(0);

    OutputWriter writer(&output);
    writer.refuseInput(m_outputPath);
    QElapsedTimer sinceTold;
    sinceTold.start();
    bool written = true;
    for (int i = 0; i < total && written; ++i) {
        written = writer.writeRecord(m_paths.at(i), m_options.withHeaders);
        if (written && (i + 1 == total || sinceTold.hasExpired(ProgressInterval))) {
            tell(i + 1);
            sinceTold.restart();
        }
    }
    written = written && writer.finish();
    if (!written) {
        output.cancelWriting();
        if (writer.inputWasRefused())
            return Outcome::OutputListed;
        return fail(Outcome::WriteFailed, writer.errorString());
    }
    if (!output.commit())
        return fail(Outcome::WriteFailed, output.errorString());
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
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        const int folder = FileNames::compareIgnoringCase(a.folder, b.folder);
        if (folder != 0)
            return folder < 0;
        return FileNames::compareIgnoringCase(a.name, b.name) < 0;
    });
    QStringList sorted;
    sorted.reserve(paths.size());
    for (const Keyed &key : std::as_const(keyed))
        sorted.append(paths.at(key.index));
    paths = std::move(sorted);
}
