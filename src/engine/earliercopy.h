// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Where an output written in place keeps its earlier bytes.
#ifndef EARLIERCOPY_H
#define EARLIERCOPY_H

#include <QByteArray>
#include <QString>

#include <memory>

QT_BEGIN_NAMESPACE
class QFileDevice;
QT_END_NAMESPACE

// A copy of the earlier output, made before the output is cut short, in a
// file of its own that outlives the program: whatever ends a build (a stop,
// a kill, a power cut), the earlier bytes are on the disk under a name that
// says whose they are, and where only the builder can reach them. Beside
// the output as ".<name>.tessaro-earlier-<tail>" where nobody else may
// change its folder, else under the same name in the user's own folder
// (PrivateFolder), never in the temporary folder; the tail is random, so
// nobody can take the name first or plant a copy under it, and a copy an
// earlier build left is never reused or removed but by its owner. The copy
// takes that name only once it is whole and on the disk: until then it
// has no name, or one with ".tessaro-partial-" where the file system
// cannot make a file without one. Readable by the builder alone and flushed
// to the disk before keep() returns (on Linux holes are kept as holes).
// Removed once the new output is complete, once the earlier bytes are
// back, and where the attempt failed.
class EarlierCopy
{
public:
    EarlierCopy();
    EarlierCopy(const EarlierCopy &) = delete;
    EarlierCopy &operator=(const EarlierCopy &) = delete;
    ~EarlierCopy(); // the file stays where it was made unless removed

#ifdef Q_OS_WIN
    // Copies every byte of output, open for reading, into a new copy and
    // puts them on the disk; outputPath is the output's literal path. False,
    // with errorString() and nothing left behind, where no whole copy could
    // be made, or a stop was asked for meanwhile.
    bool keep(QFileDevice &output, const QString &outputPath);
    // Writes the kept bytes over output again and puts them on the disk.
    bool putBack(QFileDevice &output);

#else
    // Copies the bytes of output (open for reading), named leaf in folder;
    // straight into the temporary folder where a file made beside it could
    // not be removed again (an append-only folder). False, with
    // errorString(), where no complete copy could be made anywhere; nothing
    // is then left.
    bool keep(int folder, const QByteArray &leaf, int output, bool besideRemovable = true);
    // The earlier bytes into output again, from its start, flushed.
    bool putBack(int output) const;
#endif
    QString errorString() const;

    bool isKept() const;
    // Once the earlier bytes are needed no more.
    void remove();

    // Where the copy is, for messages.
    QString path() const;

private:
#ifdef Q_OS_WIN
    struct Platform;
    std::unique_ptr<Platform> m_platform;
#else
    bool keepIn(int folder, const QByteArray &leaf, int output, qint64 size);
    static int openPartial(int folder, const QByteArray &leaf, QByteArray &partial);
    bool name(int fd, QByteArray &partial, const QByteArray &leaf);
    bool takeOver(QByteArray &partial, const QByteArray &name) const;

    int m_folder = -1;
    int m_fd = -1;
    QByteArray m_name;
#endif
    QString m_error;
    QString m_path;
};

inline QString EarlierCopy::path() const
{
    return m_path;
}

inline QString EarlierCopy::errorString() const
{
    return m_error;
}

#endif // EARLIERCOPY_H
