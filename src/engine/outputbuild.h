// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// One build of the output file, from the listed paths to the last byte.
#ifndef OUTPUTBUILD_H
#define OUTPUTBUILD_H

#include <QString>
#include <QStringList>

#include <functional>

// The decisions and the loop of a build, with no widget in it: the output
// folder and name are checked, the folder is made if missing, an output
// that is itself listed is refused, the paths are ordered, and the records
// are written one after another into a temporary file that replaces the
// output only when all of it was written. It runs to completion on the
// calling thread; progress is reported through a callback.
class OutputBuild
{
public:
    enum class Outcome {
        Written,
        NoFiles,
        FolderNotCreated, // errorString(): the folder's absolute path
        NameHasSeparator,
        NameEndsWithDot,
        OutputListed,
        WriteFailed, // errorString(): why
    };

    struct Options
    {
        QString folder; // as typed; empty is the working folder
        QString name; // as typed; trimmed, and "output.txt" when empty
        bool groupByFolder = true;
        bool withHeaders = false;
    };

    // Called with (0, total) once the output is open and the records are
    // about to be written, then a few dozen times a second and once at the
    // end with the number of records written.
    using Progress = std::function<void(int done, int total)>;

    OutputBuild(QStringList paths, Options options);

    Outcome run(const Progress &progress = {});

    // The path written to, as the user will read it; set once the name has
    // been checked.
    QString outputPath() const { return m_outputPath; }
    QString errorString() const { return m_error; }
    int count() const { return int(m_paths.size()); }

    // Sorts folder by folder, in the order of their paths, and by name
    // within a folder, letter case ignored in both.
    static void sortByFolderThenName(QStringList &paths);

private:
    Outcome checkTarget();
    Outcome write(const Progress &progress);
    Outcome fail(Outcome outcome, const QString &error);

    QStringList m_paths;
    Options m_options;
    QString m_name; // trimmed, defaulted and checked
    QString m_outputPath;
    QString m_error;
};

#endif // OUTPUTBUILD_H
