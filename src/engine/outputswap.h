// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// How the written output takes the output's name.
#ifndef OUTPUTSWAP_H
#define OUTPUTSWAP_H

#include <QByteArray>

// The new file takes the output's name in one step: a new output is given
// its name directly, so that nothing else ever has one; one that replaces
// an output has a temporary name for two system calls, and a stop asked
// for in between waits until the name is gone (StopsDeferred).
namespace OutputSwap {

// A name nobody else picks: the temporary file's own, or the name an
// unnamed one gets for the moment before it takes the output's place.
QByteArray temporaryName();

// fd (unnamed, or named temporary in folder) takes the name leaf there;
// temporary is cleared once no file has it any more. False, with errno,
// where the name could not be taken.
bool takeName(int fd, bool unnamed, bool replacing, int folder, const QByteArray &leaf,
              QByteArray &temporary);

} // namespace OutputSwap

#endif // OUTPUTSWAP_H
