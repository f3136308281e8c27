#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "conversion/framework/OXMTypes.h"
#include "conversion/iwb/CFFImportStore.h"

// The attributes of one element as an IWB reader keeps them until it converts: every name and value in one
// text, each behind its length. A drawing of many elements holds one small piece of memory per element (in the
// import's store when one is given) instead of a node and texts per attribute. Look-ups walk the list, which is
// short for every element the readers know; the first of two attributes of one name is the one found.
class CFFAttributes {
public:
    CFFAttributes() = default;
    // From (name, value) pairs of text or text views, in the order given; kept in the store when one is given
    // and the set is not long.
    template <typename Pairs>
    explicit CFFAttributes(const Pairs& pairs, const std::shared_ptr<CFFImportStore>& store = nullptr)
    {
        std::size_t length = 0;
        for (const auto& [name, value] : pairs) {
            length += 2 * sizeof(Length) + std::string_view(name).size() + std::string_view(value).size();
        }
        reserve(length, store);
        for (const auto& [name, value] : pairs) {
            append(name);
            append(value);
        }
    }
    CFFAttributes(const CFFAttributes& other) { copyFrom(other); }
    CFFAttributes& operator=(const CFFAttributes& other)
    {
        if (this != &other) {
            clear();
            copyFrom(other);
        }
        return *this;
    }
    CFFAttributes(CFFAttributes&& other) noexcept { swap(other); }
    CFFAttributes& operator=(CFFAttributes&& other) noexcept
    {
        CFFAttributes taken(std::move(other));
        swap(taken);
        return *this;
    }
    ~CFFAttributes() = default;

    // The value of the name, empty when there is none.
    std::string_view get(std::string_view name) const
    {
        std::string_view value;
        find(name, value);
        return value;
    }
    bool contains(std::string_view name) const
    {
        std::string_view value;
        return find(name, value);
    }
    // The value of the name when there is one and it is not empty.
    bool findNonEmpty(std::string_view name, std::string_view& value) const
    {
        return find(name, value) && !value.empty();
    }
    // Takes the name out, keeping the others in their order. Memory of its own is given back (the value taken
    // out can be long); in the store the others move up in place.
    void erase(std::string_view name)
    {
        if (!m_store) {
            CFFAttributes kept;
            kept.reserve(m_size, nullptr);
            for (std::size_t at = 0; at < m_size;) {
                const std::string_view entryName = piece(at);
                const std::string_view value = piece(at);
                if (entryName != name) {
                    kept.append(entryName);
                    kept.append(value);
                }
            }
            swap(kept);
            return;
        }
        std::size_t kept = 0;
        for (std::size_t at = 0; at < m_size;) {
            const std::size_t entry = at;
            const std::string_view entryName = piece(at);
            piece(at);
            if (entryName != name) {
                std::memmove(m_data + kept, m_data + entry, at - entry);
                kept += at - entry;
            }
        }
        m_size = kept;
    }
    bool empty() const { return m_size == 0; }
    // The bytes of the names and values with their lengths.
    std::size_t size() const { return m_size; }
    // The store that holds the text; null when the text has memory of its own.
    const std::shared_ptr<CFFImportStore>& store() const { return m_store; }
    // Lets the text go with its memory (memory of the store goes with the store).
    void clear()
    {
        m_owned.reset();
        m_store.reset();
        m_data = nullptr;
        m_size = 0;
    }

private:
    using Length = std::uint32_t;

    void swap(CFFAttributes& other) noexcept
    {
        std::swap(m_store, other.m_store);
        std::swap(m_owned, other.m_owned);
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
    }
    void reserve(std::size_t length, const std::shared_ptr<CFFImportStore>& store)
    {
        if (length == 0) {
            return;
        }
        if (store && length <= CFFImportStore::kLargestKept) {
            m_data = static_cast<char*>(store->allocate(length));
            m_store = store;
        } else {
            m_owned = std::make_unique_for_overwrite<char[]>(length);
            m_data = m_owned.get();
        }
    }
    void copyFrom(const CFFAttributes& other)
    {
        reserve(other.m_size, nullptr);
        if (other.m_size != 0) {
            std::memcpy(m_data, other.m_data, other.m_size);
        }
        m_size = other.m_size;
    }

    bool find(std::string_view name, std::string_view& value) const
    {
        for (std::size_t at = 0; at < m_size;) {
            const std::string_view entryName = piece(at);
            const std::string_view entryValue = piece(at);
            if (entryName == name) {
                value = entryValue;
                return true;
            }
        }
        return false;
    }
    // The piece at the offset, the offset moved past it.
    std::string_view piece(std::size_t& at) const
    {
        Length length = 0;
        std::memcpy(&length, m_data + at, sizeof(Length));
        at += sizeof(Length);
        const std::string_view text(m_data + at, length);
        at += length;
        return text;
    }
    // Appends within the memory reserved.
    void append(std::string_view text)
    {
        if (text.size() > std::numeric_limits<Length>::max()) {
            throw std::length_error("attribute too long");
        }
        const auto length = static_cast<Length>(text.size());
        std::memcpy(m_data + m_size, &length, sizeof(Length));
        m_size += sizeof(Length);
        if (!text.empty()) {
            std::memcpy(m_data + m_size, text.data(), text.size());
        }
        m_size += text.size();
    }

    // The text lies in the store when there is one, else in memory of its own.
    std::shared_ptr<CFFImportStore> m_store;
    std::unique_ptr<char[]> m_owned;
    char* m_data = nullptr;
    std::size_t m_size = 0;
};
