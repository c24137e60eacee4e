// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// File-name rules shared by every platform.
#include "filenames.h"

#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

QString FileNames::localFile(const QUrl &url)
{
    if (!url.isLocalFile() || url.host().compare(u"localhost"_s, Qt::CaseInsensitive) != 0)
        return url.toLocalFile();
    QUrl local(url);
    local.setHost(QString());
    return local.toLocalFile();
}

int FileNames::compareIgnoringCase(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t *x = a.utf16();
    const char16_t *y = b.utf16();
    qsizetype same = 0;
    while (same < common && x[same] == y[same])
        ++same;
    if (same == a.size() && same == b.size())
        return 0;
    // Letters are compared whole: a pair of surrogates is not split.
    if (same > 0 && QChar::isHighSurrogate(x[same - 1]))
        --same;
    return a.sliced(same).compare(b.sliced(same), Qt::CaseInsensitive);
}
