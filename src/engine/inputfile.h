// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// One input of a build, opened so that only a regular file is read.
#ifndef INPUTFILE_H
#define INPUTFILE_H

#include <QString>

#include <memory>

#ifdef Q_OS_UNIX
struct stat;
#endif

// One input at a time, open for reading for the length of its record, each
// platform its own way (inputfile_linux.cpp, inputfile_win.cpp). Only a
// regular file is ever opened: a path that has turned into a named pipe or a
// device since it was listed, even in the moment between looking at it and
// opening it, is refused without being opened. On Unix the folder of the
// last path stays open, so a run of paths in one folder has it looked up
// once. Where only this user and root can change the folder's names
// (TrustedFolders), the file is opened in one call that neither waits nor
// acts on what it finds (no link followed at the end, no terminal taken),
// and the open descriptor decides; elsewhere (Linux) the file is first
// taken by a descriptor that can only name it, checked, and then opened
// through that descriptor. Reading ends at the size the file had when it
// was opened, or earlier at the system's end-of-file, and for a file of the
// kernel's own (/proc, /sys), which tells no size of its own, at
// UnsizedBound. A stop (BuildStops) cuts a waiting read short. Each open file's identity (device
// and inode; volume and file index on Windows) is known, so the output can
// be recognised among the inputs.
class InputFile
{
public:
    InputFile();
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;
    ~InputFile();

    // Closes the file open before, if any, and opens the one at path.
    bool open(const QString &path);
    void close();
    qint64 read(char *data, qint64 maxSize);
    bool seek(qint64 offset);
    QString errorString() const { return m_error; }
    // The last open or read failed for want of something the machine
    // lacks (descriptors, memory), which says nothing about the file.
    bool machineFault() const { return m_machineFault; }

    // As the open handle saw the file.
    qint64 size() const { return m_size; }
    // False for a file whose size says nothing of its length (the kernel's
    // own files): read to UnsizedBound at most.
    bool tellsItsSize() const { return m_tellsSize; }
    // The last read ended at UnsizedBound with more of the file left.
    bool stoppedAtBound() const { return m_stoppedAtBound; }
    static QString boundReached();
    static constexpr qint64 UnsizedBound = Q_INT64_C(64) * 1024 * 1024;
    bool isFile(quint64 device, quint64 inode) const
    {
        return m_identified && device == m_device && inode == m_inode;
    }
    // The descriptor (Unix only).
    int handle() const;

private:
#ifdef Q_OS_UNIX
    bool openName(const QByteArray &name, struct stat *st);
#endif
    bool fail(const QString &error);
    static bool isMachineFault(int error);
    static QString notRegularFile();

    struct Handle;
    std::unique_ptr<Handle> m_handle;
    qint64 m_size = 0;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    bool m_identified = false;
    bool m_machineFault = false;
    bool m_tellsSize = true;
    bool m_stoppedAtBound = false;
    QString m_error;
};

#endif // INPUTFILE_H
