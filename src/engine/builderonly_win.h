// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// An access list for the builder alone, on Windows.
#ifndef BUILDERONLY_WIN_H
#define BUILDERONLY_WIN_H

#include <windows.h>

// An access list with the builder alone in it, taken from nowhere else: for
// the files and the folder that hold an output's earlier bytes.
class BuilderOnly
{
public:
    BuilderOnly();
    ~BuilderOnly();
    BuilderOnly(const BuilderOnly &) = delete;
    BuilderOnly &operator=(const BuilderOnly &) = delete;

    SECURITY_ATTRIBUTES *attributes() { return m_descriptor ? &m_attributes : nullptr; }

    // Not every system takes the list from the attributes a file is made
    // with: it is set again on the open file or folder, and none of its
    // folder's is added to it.
    bool giveTo(HANDLE h) const;

private:
    PSECURITY_DESCRIPTOR m_descriptor = nullptr;
    SECURITY_ATTRIBUTES m_attributes = {};
};

#endif // BUILDERONLY_WIN_H
