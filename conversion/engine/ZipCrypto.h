#pragma once

// The traditional PKWARE zip encryption: three 32-bit keys driven by the password and the plain text,
// a 12-byte encryption header in front of each entry's data whose last byte checks the password.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

class CZipCrypto {
public:
    static constexpr std::size_t kHeaderSize = 12;
    // The bit of an entry's general-purpose flags that marks it encrypted.
    static constexpr std::uint32_t kFlagEncrypted = 0x0001;

    explicit CZipCrypto(std::string_view password);

    void decrypt(std::span<std::uint8_t> data);
    void encrypt(std::span<std::uint8_t> data);

    // The value the last byte of a decrypted encryption header must have: the high byte of the CRC,
    // or, for an entry whose sizes and CRC follow its data (flag bit 3), the high byte of its DOS time.
    static std::uint8_t headerCheckByte(std::uint32_t flags, std::uint32_t crc, std::uint32_t dosDateTime);

private:
    std::uint8_t keyStreamByte() const;
    void updateKeys(std::uint8_t plain);

    std::uint32_t m_key0 = 0x12345678;
    std::uint32_t m_key1 = 0x23456789;
    std::uint32_t m_key2 = 0x34567890;
};
