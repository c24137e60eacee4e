// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// What a replaced output keeps, on Windows.
#include "keptattributes.h"

#include <windows.h>

#include <aclapi.h>

bool KeptAttributes::giveAccessTo(void *to, const std::wstring &from)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(from.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    const bool isProtected = GetSecurityDescriptorControl(descriptor, &control, &revision)
            && (control & SE_DACL_PROTECTED);
    const bool given =
            SetSecurityInfo(static_cast<HANDLE>(to), SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION
                                    | (isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                   : UNPROTECTED_DACL_SECURITY_INFORMATION),
                            nullptr, nullptr, dacl, nullptr)
            == ERROR_SUCCESS;
    LocalFree(descriptor);
    return given;
}

void KeptAttributes::showAgain(const std::wstring &path, unsigned long earlier)
{
    constexpr DWORD Kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
            | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ARCHIVE;
    if ((earlier & Kept) != 0)
        SetFileAttributesW(path.c_str(), (earlier & Kept) | FILE_ATTRIBUTE_ARCHIVE);
}
