// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// Names shown with their hidden characters as marks.
#include "shownname.h"

#include <QCoreApplication>
#include <QStringView>

#include <algorithm>
#include <iterator>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// Opens and closes the mark that shows a character by its code point.
constexpr char16_t MarkOpen = 0x27e6;
constexpr char16_t MarkClose = 0x27e7;

struct Range
{
    char32_t first;
    char32_t last;
};

// Unicode's default-ignorable code points: drawn as nothing where the font
// has no glyph for them, whatever their category.
constexpr Range DefaultIgnorable[] = {
    { 0x00ad, 0x00ad },   { 0x034f, 0x034f }, { 0x061c, 0x061c },   { 0x115f, 0x1160 },
    { 0x17b4, 0x17b5 },   { 0x180b, 0x180f }, { 0x200b, 0x200f },   { 0x202a, 0x202e },
    { 0x2060, 0x206f },   { 0x3164, 0x3164 }, { 0xfe00, 0xfe0f },   { 0xfeff, 0xfeff },
    { 0xffa0, 0xffa0 },   { 0xfff0, 0xfff8 }, { 0x1bca0, 0x1bca3 }, { 0x1d173, 0x1d17a },
    { 0xe0000, 0xe0fff },
};

struct Named
{
    char32_t codePoint;
    const char *name;
};

// The characters a name is likeliest to hold, by their Unicode names.
constexpr Named Names[] = {
    { 0x0000, QT_TRANSLATE_NOOP("MainWindow", "null") },
    { 0x0009, QT_TRANSLATE_NOOP("MainWindow", "character tabulation") },
    { 0x000a, QT_TRANSLATE_NOOP("MainWindow", "line feed") },
    { 0x000d, QT_TRANSLATE_NOOP("MainWindow", "carriage return") },
    { 0x001b, QT_TRANSLATE_NOOP("MainWindow", "escape") },
    { 0x007f, QT_TRANSLATE_NOOP("MainWindow", "delete") },
    { 0x0085, QT_TRANSLATE_NOOP("MainWindow", "next line") },
    { 0x00a0, QT_TRANSLATE_NOOP("MainWindow", "no-break space") },
    { 0x00ad, QT_TRANSLATE_NOOP("MainWindow", "soft hyphen") },
    { 0x034f, QT_TRANSLATE_NOOP("MainWindow", "combining grapheme joiner") },
    { 0x061c, QT_TRANSLATE_NOOP("MainWindow", "Arabic letter mark") },
    { 0x115f, QT_TRANSLATE_NOOP("MainWindow", "Hangul choseong filler") },
    { 0x1160, QT_TRANSLATE_NOOP("MainWindow", "Hangul jungseong filler") },
    { 0x1680, QT_TRANSLATE_NOOP("MainWindow", "Ogham space mark") },
    { 0x180e, QT_TRANSLATE_NOOP("MainWindow", "Mongolian vowel separator") },
    { 0x2000, QT_TRANSLATE_NOOP("MainWindow", "en quad") },
    { 0x2001, QT_TRANSLATE_NOOP("MainWindow", "em quad") },
    { 0x2002, QT_TRANSLATE_NOOP("MainWindow", "en space") },
    { 0x2003, QT_TRANSLATE_NOOP("MainWindow", "em space") },
    { 0x2004, QT_TRANSLATE_NOOP("MainWindow", "three-per-em space") },
    { 0x2005, QT_TRANSLATE_NOOP("MainWindow", "four-per-em space") },
    { 0x2006, QT_TRANSLATE_NOOP("MainWindow", "six-per-em space") },
    { 0x2007, QT_TRANSLATE_NOOP("MainWindow", "figure space") },
    { 0x2008, QT_TRANSLATE_NOOP("MainWindow", "punctuation space") },
    { 0x2009, QT_TRANSLATE_NOOP("MainWindow", "thin space") },
    { 0x200a, QT_TRANSLATE_NOOP("MainWindow", "hair space") },
    { 0x200b, QT_TRANSLATE_NOOP("MainWindow", "zero width space") },
    { 0x200c, QT_TRANSLATE_NOOP("MainWindow", "zero width non-joiner") },
    { 0x200d, QT_TRANSLATE_NOOP("MainWindow", "zero width joiner") },
    { 0x200e, QT_TRANSLATE_NOOP("MainWindow", "left-to-right mark") },
    { 0x200f, QT_TRANSLATE_NOOP("MainWindow", "right-to-left mark") },
    { 0x2028, QT_TRANSLATE_NOOP("MainWindow", "line separator") },
    { 0x2029, QT_TRANSLATE_NOOP("MainWindow", "paragraph separator") },
    { 0x202a, QT_TRANSLATE_NOOP("MainWindow", "left-to-right embedding") },
    { 0x202b, QT_TRANSLATE_NOOP("MainWindow", "right-to-left embedding") },
    { 0x202c, QT_TRANSLATE_NOOP("MainWindow", "pop directional formatting") },
    { 0x202d, QT_TRANSLATE_NOOP("MainWindow", "left-to-right override") },
    { 0x202e, QT_TRANSLATE_NOOP("MainWindow", "right-to-left override") },
    { 0x202f, QT_TRANSLATE_NOOP("MainWindow", "narrow no-break space") },
    { 0x205f, QT_TRANSLATE_NOOP("MainWindow", "medium mathematical space") },
    { 0x2060, QT_TRANSLATE_NOOP("MainWindow", "word joiner") },
    { 0x2061, QT_TRANSLATE_NOOP("MainWindow", "function application") },
    { 0x2062, QT_TRANSLATE_NOOP("MainWindow", "invisible times") },
    { 0x2063, QT_TRANSLATE_NOOP("MainWindow", "invisible separator") },
    { 0x2064, QT_TRANSLATE_NOOP("MainWindow", "invisible plus") },
    { 0x2066, QT_TRANSLATE_NOOP("MainWindow", "left-to-right isolate") },
    { 0x2067, QT_TRANSLATE_NOOP("MainWindow", "right-to-left isolate") },
    { 0x2068, QT_TRANSLATE_NOOP("MainWindow", "first strong isolate") },
    { 0x2069, QT_TRANSLATE_NOOP("MainWindow", "pop directional isolate") },
    { 0x27e6, QT_TRANSLATE_NOOP("MainWindow", "mathematical left white square bracket") },
    { 0x3000, QT_TRANSLATE_NOOP("MainWindow", "ideographic space") },
    { 0x3164, QT_TRANSLATE_NOOP("MainWindow", "Hangul filler") },
    { 0xfeff, QT_TRANSLATE_NOOP("MainWindow", "zero width no-break space") },
    { 0xffa0, QT_TRANSLATE_NOOP("MainWindow", "halfwidth Hangul filler") },
};

QString translated(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

bool inRanges(char32_t codePoint)
{
    return std::any_of(std::begin(DefaultIgnorable), std::end(DefaultIgnorable),
                       [codePoint](const Range &range) {
                           return codePoint >= range.first && codePoint <= range.last;
                       });
}

// Calls mark(codePoint, from, length) for each marked character of text
// and keep(from, length) for each run of others, in order. A surrogate
// code unit not paired is a character of its own.
template<typename Mark, typename Keep>
void walk(QStringView text, Mark &&mark, Keep &&keep)
{
    qsizetype kept = 0;
    for (qsizetype i = 0; i < text.size();) {
        char32_t codePoint = text[i].unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(codePoint) && i + 1 < text.size()
            && text[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        if (ShownName::isMarked(codePoint)) {
            if (i > kept)
                keep(kept, i - kept);
            mark(codePoint, i, length);
            kept = i + length;
        }
        i += length;
    }
    if (text.size() > kept)
        keep(kept, text.size() - kept);
}

QString codeOf(char32_t codePoint)
{
    return u"U+%1"_s.arg(uint(codePoint), 4, 16, QChar(u'0')).toUpper();
}

} // namespace

bool ShownName::isMarked(char32_t codePoint)
{
    // Printable ASCII, nearly every character of a path, first.
    if (codePoint >= 0x20 && codePoint < 0x7f)
        return false;
    if (codePoint == MarkOpen)
        return true;
    switch (QChar::category(codePoint)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return inRanges(codePoint);
    }
}

bool ShownName::holdsMarks(QAnyStringView text)
{
    return text.visit([](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QLatin1StringView>) {
            return std::any_of(view.begin(), view.end(),
                               [](char c) { return isMarked(char32_t(uchar(c))); });
        } else if constexpr (std::is_same_v<View, QStringView>) {
            bool found = false;
            walk(
                    view, [&found](char32_t, qsizetype, qsizetype) { found = true; },
                    [](qsizetype, qsizetype) {});
            return found;
        } else {
            return holdsMarks(QAnyStringView(view).toString());
        }
    });
}

QString ShownName::text(const QString &text)
{
    if (!holdsMarks(text))
        return text;
    QString shown;
    shown.reserve(text.size() + 16);
    walk(
            text,
            [&shown](char32_t codePoint, qsizetype, qsizetype) {
                shown.append(QChar(MarkOpen));
                shown.append(codeOf(codePoint));
                shown.append(QChar(MarkClose));
            },
            [&shown, &text](qsizetype from, qsizetype length) {
                shown.append(QStringView(text).sliced(from, length));
            });
    return shown;
}

QString ShownName::description(const QString &text)
{
    QStringList marks;
    walk(
            text,
            [&marks](char32_t codePoint, qsizetype, qsizetype) {
                marks.append(codeOf(codePoint) + u' ' + characterName(codePoint));
            },
            [](qsizetype, qsizetype) {});
    return marks.join(u", "_s);
}

QString ShownName::characterName(char32_t codePoint)
{
    const auto named = std::lower_bound(
            std::begin(Names), std::end(Names), codePoint,
            [](const Named &entry, char32_t wanted) { return entry.codePoint < wanted; });
    if (named != std::end(Names) && named->codePoint == codePoint)
        return translated(named->name);
    if (codePoint >= 0xfe00 && codePoint <= 0xfe0f)
        return translated(QT_TRANSLATE_NOOP("MainWindow", "variation selector %1"))
                .arg(codePoint - 0xfe00 + 1);
    if (codePoint >= 0xe0100 && codePoint <= 0xe01ef)
        return translated(QT_TRANSLATE_NOOP("MainWindow", "variation selector %1"))
                .arg(codePoint - 0xe0100 + 17);
    if (codePoint >= 0xe0000 && codePoint <= 0xe007f)
        return translated(QT_TRANSLATE_NOOP("MainWindow", "tag character"));
    switch (QChar::category(codePoint)) {
    case QChar::Other_Control:
        return translated(QT_TRANSLATE_NOOP("MainWindow", "control character"));
    case QChar::Other_Format:
        return translated(QT_TRANSLATE_NOOP("MainWindow", "format character"));
    case QChar::Other_Surrogate:
        return translated(QT_TRANSLATE_NOOP("MainWindow", "unpaired surrogate"));
    case QChar::Separator_Space:
        return translated(QT_TRANSLATE_NOOP("MainWindow", "space"));
    default:
        return translated(QT_TRANSLATE_NOOP("MainWindow", "invisible character"));
    }
}
