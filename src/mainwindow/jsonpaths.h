// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The paths named by a pasted JSON document.
#ifndef JSONPATHS_H
#define JSONPATHS_H

#include <QString>
#include <QStringList>

// Reads a top-level array of path strings, or an object whose member
// "files" holds such an array. Elements that are not strings give empty
// paths, which adding passes over like any other path that names no file.
// An escape that JSON does not define ("C:\Users", "my\ file") is the
// parser's IllegalEscapeSequence, where Qt's reader alone would take it for
// the letter after the backslash and so name another file.
class JsonPaths
{
public:
    enum class Problem {
        None,
        NotJson, // errorString(): the parser's description
        WrongShape,
    };

    static JsonPaths parse(const QString &text);

    Problem problem() const { return m_problem; }
    QString errorString() const { return m_error; }
    // Where in the text the parser stopped, for NotJson.
    qsizetype errorPosition() const { return m_errorPosition; }
    QStringList paths() const { return m_paths; }

private:
    Problem m_problem = Problem::None;
    QString m_error;
    qsizetype m_errorPosition = 0;
    QStringList m_paths;
};

#endif // JSONPATHS_H
