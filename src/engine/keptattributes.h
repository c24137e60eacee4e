// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// What a replaced output keeps.
#ifndef KEPTATTRIBUTES_H
#define KEPTATTRIBUTES_H

#include <QByteArray>

#include <sys/stat.h>
#include <sys/types.h>

// The new file that replaces an output becomes what the earlier one was:
// its owner and group, its permissions without set-ID and sticky bits, its
// ACL and extended attributes (a file capability excepted, a set-user-ID
// bit in all but name). A file that would be given away or opened to more
// people is never made: where the owner, group or ACL cannot be carried,
// the caller writes in place or fails.
namespace KeptAttributes {

// Makes fd what the earlier output, named leaf in folder and looked at as
// looked, was. False where the owner, the group or the ACL cannot be
// carried over (the builder may not give them away, or the earlier output
// cannot be read for them).
bool giveTo(int fd, int folder, const QByteArray &leaf, const struct stat &looked);

// What a file made by this process gets where nothing else decides.
mode_t defaultMode();

} // namespace KeptAttributes

#endif // KEPTATTRIBUTES_H
