// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// What the output writer asks of Windows.
#include "outputwriter.h"

// Every input goes through the chunked copy.
bool OutputWriter::copyInKernel(InputFile &, Copy &)
{
    return true;
}
