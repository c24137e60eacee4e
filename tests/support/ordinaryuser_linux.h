// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The file accesses of an ordinary user, "nobody", taken by a test that
// runs as root, for as long as the object lives.
#ifndef ORDINARYUSER_LINUX_H
#define ORDINARYUSER_LINUX_H

#include <sys/types.h>

#include <vector>

constexpr uid_t Nobody = 65534;

// The file-system user and group become nobody's, and the supplementary
// groups go too: root run through sudo keeps the group 0 among them, which
// would still open to "nobody" what only root's group may reach. Fails
// (taken() false) where the process cannot change them.
class OrdinaryUser
{
public:
    OrdinaryUser();
    ~OrdinaryUser();
    OrdinaryUser(const OrdinaryUser &) = delete;
    OrdinaryUser &operator=(const OrdinaryUser &) = delete;

    bool taken() const;

private:
    std::vector<gid_t> m_groups;
    bool m_groupsDropped = false;
    bool m_taken = false;
};

#endif // ORDINARYUSER_LINUX_H
