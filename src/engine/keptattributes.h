// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// What a replaced output keeps.
#ifndef KEPTATTRIBUTES_H
#define KEPTATTRIBUTES_H

#include <QByteArray>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <string>
#else
#include <sys/stat.h>
#include <sys/types.h>
#endif

// The new file that replaces an output becomes what the earlier one was:
// on Unix its owner and group, its permissions without set-ID and sticky
// bits, its ACL and extended attributes (a file capability excepted, a
// set-user-ID bit in all but name); on Windows its access list and the
// attributes it showed. A file that would be given away or opened to more
// people is never made: where the owner, group or ACL cannot be carried,
// the caller writes in place or fails.
namespace KeptAttributes {

#ifdef Q_OS_WIN
// Gives the file open as to (a HANDLE, open for WRITE_DAC) the access list
// of the output at from (its literal name): its own entries and whether it
// takes those of its folder, so who could read the output still can, and
// nobody else. False where the list cannot be read or given. The owner is
// not carried: only a holder of the restore privilege may give a file
// another.
bool giveAccessTo(void *to, const std::wstring &from);

// Shows the output at path as hidden, system or not indexed again where
// the earlier one, whose attributes were earlier, was so.
void showAgain(const std::wstring &path, unsigned long earlier);
#else
struct Given
{
    bool carried = false;
    // Where not carried: 0 where the builder's rights or the file system
    // refuse it, else what the machine could not do (EMFILE, ENOMEM…), which
    // is the build's failure rather than a reason to write in place.
    int error = 0;
};

// Makes fd what the earlier output, named leaf in folder and looked at as
// looked, was. Not carried where the owner, the group or the ACL cannot be
// carried over (the builder may not give them away, or the earlier output
// cannot be read for them).
Given giveTo(int fd, int folder, const QByteArray &leaf, const struct stat &looked);

// What a file made by this process gets where nothing else decides.
mode_t defaultMode();
#endif

} // namespace KeptAttributes

#endif // KEPTATTRIBUTES_H
