// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// How the output is written, decided from what is known about it.
#ifndef OUTPUTPLAN_H
#define OUTPUTPLAN_H

// The decision alone, with no file touched: the platform halves find the
// facts, ask decide(), and carry out its answer. A new file that takes the
// output's name is the way wherever it keeps everything the output was;
// where it cannot (more names than the one given, an owner, group or access
// list the builder may not give, a folder or a name that takes no new
// file), the output is written in place; where that is no way either, the
// build is refused and the output left as it was.
namespace OutputPlan {

enum class Way {
    Replace, // a new file takes the output's name
    InPlace, // the new bytes are copied into the output itself
    Refuse,
};

enum class Reason {
    None,
    SharedNames, // more than one name, in a folder anybody may write to
    NotCarried, // the owner, group or access list cannot be carried or kept
    NoNewFile, // the folder takes no new file and the output is not writable
};

struct Facts
{
    bool exists = false;
    bool manyNames = false; // the output has another name than the one given
    bool sharedFolder = false; // anybody may add names there (sticky, like /tmp)
    bool folderTakesNewFile = true;
    bool nameTakesNewFile = true; // no mount over it, no append-only folder
    bool carried = true; // owner, group and access list can be given to a new file
    bool writableInPlace = true; // asked only where needsInPlace() says so
};

struct Plan
{
    Way way = Way::Replace;
    Reason reason = Reason::None;
    friend bool operator==(const Plan &a, const Plan &b)
    {
        return a.way == b.way && a.reason == b.reason;
    }
};

// Whether a new file would lose something the output is: only then is the
// output itself opened for writing, to learn whether it can be.
bool needsInPlace(const Facts &facts);

Plan decide(const Facts &facts);

} // namespace OutputPlan

#endif // OUTPUTPLAN_H
