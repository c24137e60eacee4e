// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The builder's own access list.
#include "builderonly_win.h"

#include <QByteArray>
#include <QString>

#include <aclapi.h>
#include <sddl.h>

using namespace Qt::StringLiterals;

BuilderOnly::BuilderOnly()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray user(qsizetype(size), '\0');
    const bool known = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    LPWSTR sid = nullptr;
    if (!known
        || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid, &sid))
        return;
    const QString sddl = u"D:P(A;OICI;FA;;;%1)"_s.arg(QString::fromWCharArray(sid));
    LocalFree(sid);
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(
                reinterpret_cast<const wchar_t *>(sddl.utf16()), SDDL_REVISION_1, &m_descriptor,
                nullptr))
        m_attributes = { sizeof(SECURITY_ATTRIBUTES), m_descriptor, FALSE };
}

BuilderOnly::~BuilderOnly()
{
    if (m_descriptor)
        LocalFree(m_descriptor);
}

bool BuilderOnly::giveTo(HANDLE h) const
{
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    return m_descriptor && GetSecurityDescriptorDacl(m_descriptor, &present, &dacl, &defaulted)
            && present
            && SetSecurityInfo(h, SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                               nullptr, nullptr, dacl, nullptr)
            == ERROR_SUCCESS;
}
