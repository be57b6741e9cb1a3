#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstring>
#include <memory>

// Remembers what the short byte texts of server lines that recur line after
// line (senders, channel names) decode to, so that a busy channel costs no
// new strings for them. A value seen lately comes back as it was made then.
//
// Its thousand slots (64 KB for a single string, 140 KB for a sender's four)
// are made with the first text to remember, so that a client that has not
// connected, as the game window's until a game starts, holds none.
template <typename Value>
class RecentDecodes
{
public:
    using Decode = Value (*)(QByteArrayView);

    explicit RecentDecodes(Decode decode)
        : m_decode(decode)
    {}

    // The reference holds until the next call.
    const Value &decode(QByteArrayView bytes)
    {
        // Longer texts rarely recur.
        if (bytes.size() > MaxLength) {
            m_uncached = m_decode(bytes);
            return m_uncached;
        }
        if (!m_entries)
            m_entries = std::make_unique<std::array<Entry, Slots>>();
        // Two slots for each text, the one used longer ago giving way, so
        // that two busy senders whose slots clash do not push each other out
        // on every line.
        Entry *pair = &(*m_entries)[setOf(bytes) * 2];
        Entry *entry = nullptr;
        if (pair[0].filled && pair[0].bytes == bytes) {
            entry = &pair[0];
        } else if (pair[1].filled && pair[1].bytes == bytes) {
            entry = &pair[1];
        } else {
            entry = pair[0].lastUse <= pair[1].lastUse ? &pair[0] : &pair[1];
            // Keeps the slot's allocation for its next text.
            entry->bytes.resize(bytes.size());
            if (!bytes.isEmpty())
                std::memcpy(entry->bytes.data(), bytes.data(), size_t(bytes.size()));
            entry->value = m_decode(bytes);
            entry->filled = true;
        }
        entry->lastUse = ++m_uses;
        return entry->value;
    }

private:
    static constexpr qsizetype MaxLength = 96;
    static constexpr size_t Slots = 1024;

    struct Entry
    {
        QByteArray bytes;
        Value value;
        quint64 lastUse = 0;
        bool filled = false;
    };

    // Eight bytes at a time: a sender is some thirty bytes, a channel ten.
    // Each step folds the high bits down, which a multiplication alone never
    // does, so that every byte counts for the set.
    static size_t setOf(QByteArrayView bytes)
    {
        constexpr quint64 Multiplier = 0x9E3779B97F4A7C15ull;
        quint64 hash = quint64(bytes.size());
        qsizetype pos = 0;
        for (; pos + 8 <= bytes.size(); pos += 8) {
            quint64 word;
            std::memcpy(&word, bytes.data() + pos, 8);
            hash = (hash ^ word) * Multiplier;
            hash ^= hash >> 32;
        }
        for (; pos < bytes.size(); ++pos) {
            hash = (hash ^ static_cast<unsigned char>(bytes[pos])) * Multiplier;
            hash ^= hash >> 32;
        }
        return size_t(hash % (Slots / 2));
    }

    Decode m_decode;
    std::unique_ptr<std::array<Entry, Slots>> m_entries;
    Value m_uncached;
    quint64 m_uses = 0;
};
