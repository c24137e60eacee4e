// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Parsing the pasted JSON into a list of paths.
#include "jsonpaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Where, up to the given end, the text has its first escape inside a
// string that JSON does not define, or -1. Qt's reader takes such an
// escape for the character after the backslash ("C:\Users" as "C:Users"),
// which names another file.
qsizetype firstUndefinedEscape(QStringView text, qsizetype end)
{
    bool inString = false;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text[i];
        if (!inString) {
            inString = c == u'"';
            continue;
        }
        if (c == u'"') {
            inString = false;
        } else if (c == u'\\') {
            if (i + 1 >= text.size())
                return -1;
            const QChar escaped = text[i + 1];
            if (QStringView(u"\"\\/bfnrt").contains(escaped)) {
                ++i;
            } else if (escaped == u'u') {
                // Four hexadecimal digits, or Qt's reader says what is wrong.
                qsizetype digits = 0;
                while (digits < 4 && i + 2 + digits < text.size()
                       && isHexDigit(text[i + 2 + digits]))
                    ++digits;
                if (digits < 4)
                    return -1;
                i += 5;
            } else {
                return i;
            }
        }
    }
    return -1;
}

} // namespace

JsonPaths JsonPaths::parse(const QString &text)
{
    JsonPaths result;
    QJsonParseError error {};
    error.error = QJsonParseError::NoError;
    const QByteArray utf8 = text.toUtf8();
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    qsizetype stoppedAt = text.size();
    if (error.error != QJsonParseError::NoError) {
        // The parser counts bytes of UTF-8.
        const qsizetype bytes = std::clamp<qsizetype>(error.offset, 0, utf8.size());
        stoppedAt = QString::fromUtf8(utf8.constData(), bytes).size();
    }
    // Read up to where the parser stopped, the text is JSON but for such
    // escapes: the first of them is the first fault.
    const qsizetype undefined = firstUndefinedEscape(text, stoppedAt);
    if (undefined >= 0) {
        error.error = QJsonParseError::IllegalEscapeSequence;
        stoppedAt = undefined;
    }
    if (error.error != QJsonParseError::NoError) {
        result.m_problem = Problem::NotJson;
        result.m_error = error.errorString();
        result.m_errorPosition = stoppedAt;
        return result;
    }

    QJsonArray array;
    if (document.isArray()) {
        array = document.array();
    } else if (document.isObject() && document.object().contains(u"files"_s)) {
        array = document.object().value(u"files"_s).toArray();
    } else {
        result.m_problem = Problem::WrongShape;
        return result;
    }

    result.m_paths.reserve(array.size());
    for (const auto &value : std::as_const(array))
        result.m_paths.append(value.toString());
    return result;
}
