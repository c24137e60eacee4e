// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The file a build writes: found as the system finds it, replaced whole.
#ifndef OUTPUTTARGET_H
#define OUTPUTTARGET_H

#include <QString>
#include <QStringList>

#include <memory>

QT_BEGIN_NAMESPACE
class QFileDevice;
QT_END_NAMESPACE

// The output of one build. Where the folder and the name lead is asked of
// the system, links followed as the system follows them, so the file
// written is the file a program opening the output path would reach. An
// existing output that is not a regular file (a folder, a pipe, a socket, a
// device) is refused before anything is opened for writing. The bytes go
// into a temporary file in that real folder (unnamed until it is complete
// where the system allows), which replaces the output only on commit(), so
// a failed or killed build leaves the earlier output as it was. The new
// file is made what the earlier one was (owner, group, permissions without
// set-ID bits, ACL, extended attributes). Where that cannot be (a file with
// more than one name, an owner or ACL the builder may not give, a folder
// that refuses a new file or a rename; OutputPlan decides) the output is
// written in place. It is then touched last: the new bytes go into a file
// of the build's own (unnamed on Linux, deleted as it closes on Windows),
// every input is read into it, and only in commit() is the output locked
// against other builds (OutputLock), its bytes copied into a file that
// outlives the program (EarlierCopy), cut short and the new bytes copied
// in; a failure there puts the copy back. It is compared with every listed
// path before it is opened for writing.
// Where no copy can be made, or the owner, group or ACL can be neither
// carried over nor kept by writing in place, the build fails and the
// output is untouched. In a shared sticky folder (like /tmp) a link or an
// output that another user put there is refused, as the kernel refuses
// them.
// Linux and Windows each have their own half (outputtarget_linux.cpp,
// outputtarget_win.cpp).
class OutputTarget
{
public:
    enum class Result { Opened, Listed, Failed };

    OutputTarget();
    OutputTarget(const OutputTarget &) = delete;
    OutputTarget &operator=(const OutputTarget &) = delete;
    ~OutputTarget(); // cancels what was not committed

    // Makes the folder with any folders missing above it, where the system
    // reads its path. True when it is a folder now.
    static bool makeFolder(const QString &folder);

    // Finds and opens the output named name inside the existing folder.
    // Listed: one of listed is the file that would be written over.
    Result open(const QString &folder, const QString &name, const QStringList &listed);

    // The file the new bytes are written into, from its start.
    QFileDevice *device() const;

    // The path of the file written over, as the system reaches it: in the
    // folder's real path, links followed. Empty before open().
    QString resolvedPath() const { return m_resolvedPath; }

    // The identity of the file written over, where it exists; inputs that
    // are this file must not be read.
    bool replacedFile(quint64 *device, quint64 *index) const;

    bool inPlace() const { return m_inPlace; }

    // Puts the written output in the earlier one's place. False, with
    // errorString(), when that failed; the earlier output is then kept
    // (see earlierOutputKept()).
    bool commit();
    // Throws the new bytes away; the earlier output stays. Written in place,
    // it is put back from the copy made before it was cut short.
    void cancel();
    // After a failure: whether the earlier output is as it was. Only an
    // output written in place whose bytes could not be copied aside first
    // (or put back) is lost.
    bool earlierOutputKept() const;

    QString errorString() const { return m_error; }

    // What a failed in-place write adds to its reason: where the earlier
    // bytes are, if they are anywhere.
    QString earlierOutputNote() const;
    static QString earlierOutputLost();

private:
    Result fail(const QString &error);
    // Where the copy of the earlier bytes is, while there is one.
    QString earlierCopyPath() const;
    static QString notRegularFile();
    static QString notCarried();
    static QString earlierUnreadable();

    struct Platform;
    std::unique_ptr<Platform> m_platform;
    QString m_resolvedPath;
    QString m_error;
    quint64 m_device = 0;
    quint64 m_index = 0;
    bool m_exists = false;
    bool m_inPlace = false;
};

#endif // OUTPUTTARGET_H
