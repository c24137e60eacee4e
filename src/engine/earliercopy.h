// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Where the earlier bytes of an output written in place wait.
#ifndef EARLIERCOPY_H
#define EARLIERCOPY_H

#include <QString>

#include <memory>

QT_BEGIN_NAMESPACE
class QFileDevice;
QT_END_NAMESPACE

// The earlier bytes of an output that is written in place, kept in a file
// of their own that outlives the program: a build that is killed, or a
// machine that loses power, leaves them under a name a user recognises,
// ".<name>.tessaro-earlier", beside the output, or in the temporary folder
// where the output's folder takes no new file. Only the builder may open
// it. A copy that an earlier build left is neither reused nor removed: the
// new one takes the next free name (".<name>.tessaro-earlier-2", …).
class EarlierCopy
{
public:
    EarlierCopy();
    EarlierCopy(const EarlierCopy &) = delete;
    EarlierCopy &operator=(const EarlierCopy &) = delete;
    ~EarlierCopy(); // the copy stays where it is until remove()

    // Copies every byte of output, open for reading, into a new copy and
    // puts them on the disk; outputPath is the output's literal path.
    // False, with nothing left behind, where no whole copy could be made.
    bool keep(QFileDevice &output, const QString &outputPath);
    // Writes the kept bytes over output again and puts them on the disk.
    bool putBack(QFileDevice &output);
    // Deletes the copy: the new output is complete, or the earlier one is
    // back.
    void remove();

    bool isKept() const;
    // Where the copy is, as the system names it.
    QString path() const { return m_path; }

    // The name a copy of the output named name takes first.
    static QString fileName(const QString &name);

private:
    struct Platform;
    std::unique_ptr<Platform> m_platform;
    QString m_path;
};

#endif // EARLIERCOPY_H
