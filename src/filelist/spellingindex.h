// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The listed rows, found by their spelling without a copy of it.
#ifndef SPELLINGINDEX_H
#define SPELLINGINDEX_H

#include <QAnyStringView>
#include <QList>

QT_BEGIN_NAMESPACE
class QListWidgetItem;
QT_END_NAMESPACE

// A hash set of list rows under their spellings. It holds no text: a row's
// spelling is read from wherever the caller keeps it (for nearly every row
// the path inside the row itself), so the set costs each row a slot of
// sixteen bytes rather than a copy of its path. Rows of one spelling may be
// filed more than once; each row is taken out by itself.
//
// Open addressing with linear probing: each slot keeps its row's hash
// beside it, so a search compares hashes side by side in memory, one
// cache line holding several slots, and reads a row's text only where the
// hashes agree.
class SpellingIndex
{
public:
    using Row = const QListWidgetItem *;

    // The same number for the same characters, whether they are held as
    // Latin-1 or as UTF-16.
    static quint32 hash(QAnyStringView spelling);

    qsizetype size() const { return m_size; }
    void clear();
    // Empties the set, ready for this many rows: the slots it has are kept,
    // unless they are far more than that needs.
    void empty(qsizetype rows);
    void reserve(qsizetype rows);
    void insert(Row row, quint32 hash);
    // False when the row was not filed under that hash.
    bool remove(Row row, quint32 hash);

    // Asks the processor for the slot a search for hash starts at, so that
    // a search a little later (after a system call) finds it in its cache:
    // in a long list nearly every search starts at a slot not read for a
    // long time.
    void prefetch(quint32 hash) const
    {
#if defined(__GNUC__)
        if (m_size > 0)
            __builtin_prefetch(m_slots.constData() + (hash & m_mask));
#else
        Q_UNUSED(hash);
#endif
    }

    // spellingOf(row) gives a filed row's spelling as a QAnyStringView.
    template<typename SpellingOf>
    bool contains(QAnyStringView spelling, quint32 hash, SpellingOf &&spellingOf) const
    {
        if (m_size == 0)
            return false;
        for (qsizetype at = hash & m_mask; m_slots.at(at).row; at = (at + 1) & m_mask) {
            const Slot &slot = m_slots.at(at);
            if (slot.hash == hash && QAnyStringView::equal(spellingOf(slot.row), spelling))
                return true;
        }
        return false;
    }

private:
    static qsizetype slotsFor(qsizetype rows);
    void rehash(qsizetype slotCount);

    struct Slot
    {
        Row row = nullptr; // free where null
        quint32 hash = 0;
    };

    QList<Slot> m_slots;
    qsizetype m_size = 0;
    qsizetype m_mask = 0;
};

#endif // SPELLINGINDEX_H
