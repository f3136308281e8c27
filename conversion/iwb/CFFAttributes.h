#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "conversion/framework/OXMTypes.h"

// The attributes of one element as an IWB reader keeps them until it converts: every name and value in one
// text, each behind its length. A drawing of many elements holds one small allocation per element instead of
// a node and texts per attribute. Look-ups walk the list, which is short for every element the readers know;
// the first of two attributes of one name is the one found.
class CFFAttributes {
public:
    CFFAttributes() = default;
    // From (name, value) pairs of text or text views, in the order given.
    template <typename Pairs>
    explicit CFFAttributes(const Pairs& pairs)
    {
        std::size_t length = 0;
        for (const auto& [name, value] : pairs) {
            length += 2 * sizeof(Length) + std::string_view(name).size() + std::string_view(value).size();
        }
        m_text.reserve(length);
        for (const auto& [name, value] : pairs) {
            append(name);
            append(value);
        }
    }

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
    // Takes the name out, keeping the others in their order.
    void erase(std::string_view name)
    {
        std::string kept;
        kept.reserve(m_text.size());
        for (std::size_t at = 0; at < m_text.size();) {
            const std::string_view entryName = piece(at);
            const std::string_view value = piece(at);
            if (entryName != name) {
                appendTo(kept, entryName);
                appendTo(kept, value);
            }
        }
        m_text.swap(kept);
    }
    bool empty() const { return m_text.empty(); }
    // Lets the text go with its memory.
    void clear() { std::string().swap(m_text); }

private:
    using Length = std::uint32_t;

    bool find(std::string_view name, std::string_view& value) const
    {
        for (std::size_t at = 0; at < m_text.size();) {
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
        std::memcpy(&length, m_text.data() + at, sizeof(Length));
        at += sizeof(Length);
        const std::string_view text(m_text.data() + at, length);
        at += length;
        return text;
    }
    void append(std::string_view text) { appendTo(m_text, text); }
    static void appendTo(std::string& target, std::string_view text)
    {
        if (text.size() > std::numeric_limits<Length>::max()) {
            throw std::length_error("attribute too long");
        }
        const auto length = static_cast<Length>(text.size());
        target.append(reinterpret_cast<const char*>(&length), sizeof(Length));
        target.append(text);
    }

    std::string m_text;
};
