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

// Parses the text as UTF-8 JSON and returns at the first failure with the problem set; on success
// the problem keeps its default, None. A "files" member that is not an array counts as an empty
// list, not as WrongShape.
JsonPaths JsonPaths::parse(const QString &text)
{
    JsonPaths result;
    QJsonParseError error {};
    error.error = QJsonParseError::NoError;
    const QByteArray utf8 = text.toUtf8();
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError) {
        result.m_problem = Problem::NotJson;
        result.m_error = error.errorString();
        // The parser counts bytes of UTF-8.
        const qsizetype bytes = std::clamp<qsizetype>(error.offset, 0, utf8.size());
        // Decoding only the bytes before the error turns their count into a position in the
        // QString: for ["é",x] the first six bytes make five characters, as é takes two bytes.
        result.m_errorPosition = QString::fromUtf8(utf8.constData(), bytes).size();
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
