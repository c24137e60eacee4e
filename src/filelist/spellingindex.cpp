// SPDX-FileCopyrightText: 2026 Kestrin
//
// SPDX-License-Identifier: MIT

// The listed rows, found by their spelling without a copy of it.
#include "spellingindex.h"

#include <QHashSeed>
#include <QSysInfo>
#include <QtEndian>
#include <QString>

#include <cstring>
#include <type_traits>

namespace {

// At most four rows in five slotCount: a search rarely goes more than a few
// slotCount past where it starts.
constexpr qsizetype MaxLoadNumerator = 4;
constexpr qsizetype MaxLoadDenominator = 5;
constexpr qsizetype FewestSlots = 16;

constexpr quint64 Multiplier = 0x9e3779b97f4a7c15ULL;

quint64 mixed(quint64 h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// Four code units a word, each widened to sixteen bits, so that Latin-1 and
// UTF-16 text of the same characters give the same words.
quint64 word(const char16_t *units)
{
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        quint64 w;
        std::memcpy(&w, units, sizeof(w));
        return w;
    } else {
        return quint64(units[0]) | quint64(units[1]) << 16 | quint64(units[2]) << 32
                | quint64(units[3]) << 48;
    }
}

quint64 word(const uchar *units)
{
    quint32 four;
    std::memcpy(&four, units, sizeof(four));
    four = qFromLittleEndian(four);
    quint64 w = four;
    w = (w | w << 16) & 0x0000ffff0000ffffULL;
    return (w | w << 8) & 0x00ff00ff00ff00ffULL;
}

template<typename Unit>
quint32 hashUnits(const Unit *units, qsizetype size)
{
    quint64 h = QHashSeed::globalSeed() ^ (quint64(size) * Multiplier);
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        h = (h ^ word(units + i)) * Multiplier;
        h ^= h >> 29;
    }
    quint64 tail = 0;
    for (int shift = 0; i < size; ++i, shift += 16)
        tail |= quint64(units[i]) << shift;
    h = mixed(h ^ tail);
    return quint32(h ^ (h >> 32));
}

} // namespace

quint32 SpellingIndex::hash(QAnyStringView spelling)
{
    return spelling.visit([](auto text) -> quint32 {
        using Text = decltype(text);
        if constexpr (std::is_same_v<Text, QStringView>) {
            return hashUnits(text.utf16(), text.size());
        } else if constexpr (std::is_same_v<Text, QLatin1StringView>) {
            return hashUnits(reinterpret_cast<const uchar *>(text.data()), text.size());
        } else {
            const QString wide = text.toString();
            return hashUnits(QStringView(wide).utf16(), wide.size());
        }
    });
}

void SpellingIndex::clear()
{
    m_slots = {};
    m_size = 0;
    m_mask = 0;
}

qsizetype SpellingIndex::slotsFor(qsizetype rows)
{
    qsizetype slotCount = FewestSlots;
    while (slotCount * MaxLoadNumerator < rows * MaxLoadDenominator)
        slotCount *= 2;
    return slotCount;
}

void SpellingIndex::reserve(qsizetype rows)
{
    const qsizetype slotCount = slotsFor(rows);
    if (slotCount > m_slots.size())
        rehash(slotCount);
}

// Freeing the table and asking for them again right away costs more than
// clearing them; where most rows went, the memory goes back.
void SpellingIndex::empty(qsizetype rows)
{
    const qsizetype slotCount = slotsFor(rows);
    if (m_slots.isEmpty() || slotCount > m_slots.size() || slotCount * 8 < m_slots.size()) {
        clear();
        reserve(rows);
        return;
    }
    m_slots.fill(Slot());
    m_size = 0;
}

void SpellingIndex::insert(Row row, quint32 hash)
{
    // Asked of every row filed: the table's size is only worked out again
    // where one more row would load it past its limit.
    if ((m_size + 1) * MaxLoadDenominator > m_slots.size() * MaxLoadNumerator)
        reserve(m_size + 1);
    Slot *table = m_slots.data();
    qsizetype at = hash & m_mask;
    while (table[at].row)
        at = (at + 1) & m_mask;
    table[at] = { row, hash };
    ++m_size;
}

bool SpellingIndex::remove(Row row, quint32 hash)
{
    if (m_size == 0)
        return false;
    qsizetype at = hash & m_mask;
    while (m_slots.at(at).row != row) {
        if (!m_slots.at(at).row)
            return false;
        at = (at + 1) & m_mask;
    }
    // Later rows of the same run move back into the gap where their search
    // would otherwise stop short of them, so no slot is ever marked as
    // emptied.
    Slot *table = m_slots.data();
    qsizetype gap = at;
    for (qsizetype next = (gap + 1) & m_mask; table[next].row; next = (next + 1) & m_mask) {
        const qsizetype home = table[next].hash & m_mask;
        const bool reachesGap =
                gap <= next ? (home <= gap || home > next) : (home <= gap && home > next);
        if (reachesGap) {
            table[gap] = table[next];
            gap = next;
        }
    }
    table[gap] = Slot();
    --m_size;
    return true;
}

void SpellingIndex::rehash(qsizetype slotCount)
{
    const QList<Slot> old = std::move(m_slots);
    m_slots = QList<Slot>(slotCount);
    m_mask = slotCount - 1;
    Slot *table = m_slots.data();
    for (const Slot &slot : old) {
        if (!slot.row)
            continue;
        qsizetype at = slot.hash & m_mask;
        while (table[at].row)
            at = (at + 1) & m_mask;
        table[at] = slot;
    }
}
