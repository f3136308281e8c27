/*
 * Encrypts or decrypts bytes in place with a key stream that depends on the password and all plain
 * text before them, so one object must take a stream once and in order.
 */
#include "conversion/engine/ZipCrypto.h"

#include <zlib.h>

namespace {

std::uint32_t crc32Step(std::uint32_t crc, std::uint8_t byte)
{
    static const z_crc_t* const table = get_crc_table();
    return table[(crc ^ byte) & 0xffU] ^ (crc >> 8);
}

} // namespace

CZipCrypto::CZipCrypto(std::string_view password)
{
    for (const char c : password) {
        updateKeys(static_cast<std::uint8_t>(c));
    }
}

std::uint8_t CZipCrypto::keyStreamByte() const
{
    // The mask keeps the product within 32 bits; its second byte is the result.
    const std::uint32_t temp = (m_key2 | 2U) & 0xffffU;
    return static_cast<std::uint8_t>((temp * (temp ^ 1U)) >> 8);
}

void CZipCrypto::updateKeys(std::uint8_t plain)
{
    m_key0 = crc32Step(m_key0, plain);
    m_key1 = (m_key1 + (m_key0 & 0xffU)) * 134775813U + 1U;
    m_key2 = crc32Step(m_key2, static_cast<std::uint8_t>(m_key1 >> 24));
}

void CZipCrypto::decrypt(std::span<std::uint8_t> data)
{
    for (std::uint8_t& byte : data) {
        byte ^= keyStreamByte();
        // The byte is plain text by now, which the keys must advance on.
        updateKeys(byte);
    }
}

void CZipCrypto::encrypt(std::span<std::uint8_t> data)
{
    for (std::uint8_t& byte : data) {
        // Kept because the XOR overwrites it.
        const std::uint8_t plain = byte;
        byte ^= keyStreamByte();
        updateKeys(plain);
    }
}

std::uint8_t CZipCrypto::headerCheckByte(std::uint32_t flags, std::uint32_t crc, std::uint32_t dosDateTime)
{
    constexpr std::uint32_t kDataDescriptor = 0x0008;
    // A crc of 0xAB123456 gives 0xAB; with the flag, a dosDateTime of 0x5A217C40 gives 0x7C.
    return (flags & kDataDescriptor) != 0 ? static_cast<std::uint8_t>(dosDateTime >> 8)
                                          : static_cast<std::uint8_t>(crc >> 24);
}
