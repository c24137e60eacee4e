// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The output's plan: replace, in place, or refuse.
#include "outputplan.h"

namespace OutputPlan {

namespace {

bool newFileTakesName(const Facts &facts)
{
    return facts.folderTakesNewFile && facts.nameTakesNewFile;
}

} // namespace

bool needsInPlace(const Facts &facts)
{
    if (!facts.exists)
        return facts.folderTakesNewFile && !facts.nameTakesNewFile;
    // In a shared folder another name of the file may be anybody's: the
    // name given is replaced, never written through.
    const bool keepsNames = facts.manyNames && !facts.sharedFolder;
    return !newFileTakesName(facts) || keepsNames || !facts.carried;
}

Plan decide(const Facts &facts)
{
    if (!facts.exists) {
        if (!facts.folderTakesNewFile)
            return { Way::Refuse, Reason::NoNewFile };
        return { needsInPlace(facts) ? Way::InPlace : Way::Replace, Reason::None };
    }
    if (!needsInPlace(facts))
        return { Way::Replace, Reason::None };
    if (facts.manyNames && facts.sharedFolder)
        return { Way::Refuse, Reason::SharedNames };
    if (facts.writableInPlace)
        return { Way::InPlace, Reason::None };
    if (!newFileTakesName(facts))
        return { Way::Refuse, Reason::NoNewFile };
    // Not writable in place: a file of the builder's own would give the
    // output away, or open it to more people; a file with other names
    // loses them, as a replaced file does that is not open to its builder.
    if (!facts.carried)
        return { Way::Refuse, Reason::NotCarried };
    return { Way::Replace, Reason::None };
}

} // namespace OutputPlan
