// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// What the platform's file names allow and how it compares them.
#ifndef FILENAMES_H
#define FILENAMES_H

#include <QHash>
#include <QString>

QT_BEGIN_NAMESPACE
class QUrl;
QT_END_NAMESPACE

// What the platform's file names allow and how it compares them; Unix and
// Windows each have their own rules (filenames_unix.cpp, filenames_win.cpp).
namespace FileNames {

// Whether two spellings that differ only in letter case name one file.
Qt::CaseSensitivity caseSensitivity();

// Whether QFileInfo::absoluteFilePath() would give the path back unchanged,
// as far as that can be told from the string alone; false when unsure.
bool isCleanAbsolute(const QString &path);

// Whether the system can be given exactly this path. On Unix, where names
// are bytes, a path that holds a lone surrogate (half of a UTF-16 pair,
// from a JSON escape such as "\ud800") cannot: its bytes would name another
// file. On Windows, whose names are UTF-16, every path can.
bool isNameable(const QString &path);

// What QFileInfo::isFile() tells of a path that isCleanAbsolute(), asked of
// the disk as cheaply as the platform allows.
bool isRegularFile(const QString &cleanAbsolute);

// The spelling under which the system itself knows an absolute path, so
// that two spellings of one file are told to be one: on Windows as
// windowsReading() reads it, short names read as their long forms. Elsewhere
// every spelling is its own.
// longFolders, where given, keeps the long forms of the folders it has
// asked for between calls: many paths spelt in a row (one add) ask the
// system once per folder rather than once per path.
QString systemSpelling(const QString &absolute, QHash<QString, QString> *longFolders = nullptr);

// How Windows reads a path in Qt's form without the literal prefix, name by
// name: the last name loses every dot and space at its end, unless a
// separator follows it; every other name loses one dot at its end. "." and
// ".." are left to clean-up, and a name of dots alone in the middle is kept.
// Both platforms have it, so that the rule can be told anywhere.
QString trimmedAsWindowsReads(QStringView path);

// How Windows reads an absolute path in Qt's form, from the string alone:
// names trimmed as trimmedAsWindowsReads() says, "\\.\" before a drive or
// "UNC" read as the plain path, "\\?\" kept only where the plain path would
// be read as another one, and the drive letter in capitals. Other paths
// under "\\.\" and "\\?\" (devices, volumes) are given back as they are.
QString windowsReading(const QString &absolute);

// A spelling of a path as windowsReading() gives it that Windows reads as
// that path once a name is joined after it: a name that ends in a dot gets
// one more, which the system drops again, so "C:/v2." + "/x" is read in
// "v2." and not in "v2". A literal path is given back as it is.
QString joinableSpelling(const QString &read);

// Whether a name of the path may be a short 8.3 alias that the system
// reads as a long name: at most eight characters with "~" and a letter or
// digit after it, and at most a three-character extension ("PROGRA~1",
// "LONGN~12.TXT", "d~3", Wine's "TST_~RUO").
bool mayHoldShortName(QStringView path);

// The path as Qt can take it, read where the system reads it. Qt drops
// "\\?\" and reads what follows as a path relative to the working folder;
// on Windows a drive path or share behind "\\?\" or "\\.\" comes back
// without it (the literal prefix kept where the plain path would be another
// one), a volume ("\\?\Volume{…}\…", "\\?\GLOBALROOT\Device\…") as the
// folder the system mounts it at, and a device or a volume mounted nowhere
// as an empty string: nothing Qt could reach. A "\\?\" text holding a "/",
// which the system refuses, is given back as it is, for fullPathName() to
// refuse; the prefix spelt with a "/" ("//?/C:/…"), which the system reads
// as "\\.\", is read as that. Elsewhere every path is given back as it is.
QString plainPath(const QString &path);

// The absolute path a path's text names, read once as the system reads the
// text, in a spelling that Qt's own calls read as that same file. On Windows
// the text is read as CreateFileW reads it (GetFullPathNameW; behind "\\?\"
// every name as written): QFileInfo::absoluteFilePath() where Qt reads that
// as the same path, else another spelling in Qt's form that Qt reads so; an
// empty string where none is (Qt would open another file) or the text names
// nothing. Elsewhere the path made absolute against the
// working folder.
QString absolutePath(const QString &path);

// Whether the path names its file only through the literal prefix "\\?\"
// (a name ending in a dot or a space, which the prefix keeps): the absolute
// spelling a row holds drops the prefix, and read without it the path is
// another file. Always false where there is no such prefix.
bool needsLiteralPrefix(const QString &path);

// Whether the text holds a "/" behind the literal prefix "\\?\", where every
// character is a name's own and no name may hold a "/": the system refuses
// such a text. Always false where there is no such prefix.
bool slashInLiteralName(const QString &path);

enum class FileKind { Missing, Regular, Other };

// What the system opens for an absolute path in Qt's form, links followed
// as the system follows them. On Windows a shortcut (.lnk) is a regular
// file of its own, as CreateFileW opens it, and never judged by its target,
// which QFileInfo would follow; elsewhere as QFileInfo tells it.
FileKind kindOf(const QString &absolute);

#ifdef Q_OS_WIN
// The path the system reads for a path's text, once, in native form:
// GetFullPathNameW's answer, or the text itself behind "\\?\", where every
// name stands as written and "/" is a character that no name may hold, so
// that the system reads nothing for it. Empty where the system reads none.
QString fullPathName(const QString &path);

// The folder the system reads for a folder's text once a name is joined
// after it as the window joins them (one separator between, none added
// after one at the end), in native form and ending in a separator: its
// last name is then read as any name before another is, so "sub \x\.."
// is "sub \", where the text alone would be read as "sub". Behind "\\?\"
// the text as written. Empty where the system reads none.
QString folderBeforeName(const QString &folder);

// The "\\?\" form of a path as fullPathName() gives it, which the system
// reads as it stands: nothing is trimmed or cleaned a second time.
QString literalName(const QString &fullPath);

// A spelling in Qt's form that Windows reads as the path fullPathName()
// gave, or the literal "//?/" form where no plain spelling is.
QString spellingOf(const QString &fullPath);

// The spelling handed to the system's own calls for an absolute path: the
// "\\?\" form, read by the file system as it stands, so that a path longer
// than the old limit of 260 characters is reached like a short one. Dots and
// spaces that Windows drops are dropped first.
QString extendedLengthName(const QString &absolute);
#else
// The bytes handed to the system for a path, or an empty array for a path
// that Qt refuses to hand on: an empty one, one with a NUL inside, which
// the system would read as a shorter name, or one that is not isNameable().
QByteArray systemName(const QString &path);
#endif

// The local file a URL names, or an empty string when it names none. A
// file URL whose host is "localhost" names a file on this machine, as the
// URL standard reads it; QUrl::toLocalFile() would make it a network path.
QString localFile(const QUrl &url);

// QStringView::compare() ignoring case, with the same result, but with the
// common beginning of the two, which in sorted paths is nearly all of them,
// compared as plain code units rather than letter by letter through the
// case tables.
int compareIgnoringCase(QStringView a, QStringView b);

enum class NameProblem { None, PathSeparator, TrailingDot };

// Why a trimmed, non-empty name cannot be taken as it is for a file inside
// the output folder.
NameProblem outputNameProblem(const QString &name);

} // namespace FileNames

#endif // FILENAMES_H
