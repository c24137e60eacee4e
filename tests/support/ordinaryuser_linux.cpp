// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

#include "ordinaryuser_linux.h"

#include <grp.h>
#include <sys/fsuid.h>
#include <unistd.h>

OrdinaryUser::OrdinaryUser()
{
    const int count = ::getgroups(0, nullptr);
    if (count >= 0) {
        m_groups.resize(std::size_t(count));
        if (::getgroups(count, m_groups.data()) == count)
            m_groupsDropped = ::setgroups(0, nullptr) == 0;
    }
    ::setfsgid(Nobody);
    ::setfsuid(Nobody);
    // Each call answers with the value before it: asked again, the new one.
    m_taken = m_groupsDropped && ::setfsuid(Nobody) == int(Nobody)
            && ::setfsgid(Nobody) == int(Nobody);
}

OrdinaryUser::~OrdinaryUser()
{
    ::setfsuid(::geteuid());
    ::setfsgid(::getegid());
    if (m_groupsDropped)
        ::setgroups(m_groups.size(), m_groups.data());
}

bool OrdinaryUser::taken() const
{
    return m_taken;
}
