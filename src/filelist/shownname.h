// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// A name as it is shown, with what would hide in it made visible.
#ifndef SHOWNNAME_H
#define SHOWNNAME_H

#include <QAnyStringView>
#include <QString>

// A file name may hold characters that draw as nothing (a zero width
// space, a soft hyphen, a byte order mark), as another character (a
// no-break space, a tab), that break the line (a line feed, a carriage
// return) or reorder the text around them (the bidirectional controls).
// Two different names would then look alike, in a row, in its tool tip and
// to a screen reader, which skips them. Shown, each such character, and
// the bracket that opens a mark, becomes a visible mark with its own code
// point, such as ⟦U+200B⟧; the name itself, what the program keeps and
// hands on, never changes.
//
// Marked are the default-ignorable code points, the format characters
// (Cf), the controls (Cc), the line and paragraph separators, the spaces
// other than U+0020 and code units of a broken surrogate pair.
class ShownName
{
public:
    // Whether the text holds anything shown as a mark.
    static bool holdsMarks(QAnyStringView text);
    // The text with each such character drawn as its mark.
    static QString text(const QString &text);
    // For a screen reader: each mark of the text in turn, with its code
    // point and what it is ("U+200B zero width space"), or an empty string
    // when the text holds none.
    static QString description(const QString &text);
    // What the character of the code point is, in words.
    static QString characterName(char32_t codePoint);

    static bool isMarked(char32_t codePoint);
};

#endif // SHOWNNAME_H
