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
    m_hashes = {};
    m_rows = {};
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
    if (slotCount > m_rows.size())
        rehash(slotCount);
}

// Freeing the slots and asking for them again right away costs more than
// clearing them; where most rows went, the memory goes back.
void SpellingIndex::empty(qsizetype rows)
{
    const qsizetype slotCount = slotsFor(rows);
    if (m_rows.isEmpty() || slotCount > m_rows.size() || slotCount * 8 < m_rows.size()) {
        clear();
        reserve(rows);
        return;
    }
    m_rows.fill(nullptr);
    m_size = 0;
}

void SpellingIndex::insert(Row row, quint32 hash)
{
    reserve(m_size + 1);
    qsizetype slot = hash & m_mask;
    while (m_rows.at(slot))
        slot = (slot + 1) & m_mask;
    m_rows[slot] = row;
    m_hashes[slot] = hash;
    ++m_size;
}

bool SpellingIndex::remove(Row row, quint32 hash)
{
    if (m_size == 0)
        return false;
    qsizetype slot = hash & m_mask;
    while (m_rows.at(slot) != row) {
        if (!m_rows.at(slot))
            return false;
        slot = (slot + 1) & m_mask;
    }
    // Later rows of the same run move back into the gap where their search
    // would otherwise stop short of them, so no slot is ever marked as
    // emptied.
    qsizetype gap = slot;
    for (qsizetype next = (gap + 1) & m_mask; m_rows.at(next); next = (next + 1) & m_mask) {
        const qsizetype home = m_hashes.at(next) & m_mask;
        const bool reachesGap =
                gap <= next ? (home <= gap || home > next) : (home <= gap && home > next);
        if (reachesGap) {
            m_rows[gap] = m_rows.at(next);
            m_hashes[gap] = m_hashes.at(next);
            gap = next;
        }
    }
    m_rows[gap] = nullptr;
    --m_size;
    return true;
}

void SpellingIndex::rehash(qsizetype slotCount)
{
    const QList<quint32> hashes = std::move(m_hashes);
    const QList<Row> rows = std::move(m_rows);
    m_hashes = QList<quint32>(slotCount, 0);
    m_rows = QList<Row>(slotCount, nullptr);
    m_mask = slotCount - 1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows.at(i))
            continue;
        qsizetype slot = hashes.at(i) & m_mask;
        while (m_rows.at(slot))
            slot = (slot + 1) & m_mask;
        m_rows[slot] = rows.at(i);
        m_hashes[slot] = hashes.at(i);
    }
}
