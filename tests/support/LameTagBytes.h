// Writing into the LAME tag of a fixture's information frame, for tests of what it says: the
// field's big-endian bytes and the tag's CRC, which a reader checks before it believes a field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The Xing fixture vbr-l3-44k-xing.mp3: "Xing" at byte 36 of its first frame, the LAME tag at
// 156, its CRC at 190.
constexpr size_t XING_FIXTURE_XING_AT = 36;
constexpr size_t XING_FIXTURE_LAME_AT = 156;

inline void PutBigEndian(std::vector<uint8_t>& bytes, size_t nAt, uint32_t nValue, int nBytes)
{
    for (int i = 0; i < nBytes; ++i)
        bytes[nAt + static_cast<size_t>(i)] =
            static_cast<uint8_t>(nValue >> (8 * (nBytes - 1 - i)));
}

// Writes the CRC of the LAME tag at nLameAt (CRC-16, polynomial 0x8005 taken least significant
// bit first) over the frame's bytes before it, as the encoder does.
inline void SealLameTag(std::vector<uint8_t>& bytes, size_t nLameAt)
{
    const size_t nCrcAt = nLameAt + 34;
    uint32_t nCrc = 0;
    for (size_t i = 0; i < nCrcAt; ++i) {
        nCrc ^= bytes[i];
        for (int b = 0; b < 8; ++b)
            nCrc = (nCrc & 1) != 0 ? (nCrc >> 1) ^ 0xA001u : nCrc >> 1;
    }
    PutBigEndian(bytes, nCrcAt, nCrc, 2);
}

// A ReplayGain field of the LAME tag: name 1 (radio) or 2 (audiophile), originator (0 = not
// set), gain in tenths of a dB.
inline uint32_t LameGainField(uint32_t nName, uint32_t nOriginator, int nTenths)
{
    const uint32_t nMagnitude = static_cast<uint32_t>(nTenths < 0 ? -nTenths : nTenths);
    return (nName << 13) | (nOriginator << 10) | (nTenths < 0 ? 0x200u : 0u) | nMagnitude;
}
