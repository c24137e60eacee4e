// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Parsing the pasted JSON into a list of paths.
#include "jsonpaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

JsonPaths JsonPaths::parse(const QString &text)
{
    JsonPaths result;
    QJsonParseError error {};
    error.error = QJsonParseError::NoError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        result.m_problem = Problem::NotJson;
        result.m_error = error.errorString();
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
