// Small readers over a file read whole into a byte array, for the format
// decoders. "limit" is the number of valid bytes; a position at or beyond the
// limit or the array's size is past the data, and every reader answers such
// positions in a fixed way instead of reading outside the array.
//
//   uint32_t offset = GetUInt32LE(bytes, 4, bytes.size());   // 0 past the data
//   uint32_t code = GetBits(bytes, bitPos, limit, 9);         // 0xFF bytes past the data
#pragma once
#include <cstdint>

#include "lib/text/text.h"

// The n bits (n <= 16; more gives 0) from the bit position, most significant
// bit of each byte first; bytes past the data read as 0xFF.
uint32_t GetBits(const Bytes& bytes, uint64_t bitPosition, uint64_t limit, int n);
// At most count characters, one per byte, up to a zero byte; bytes past the
// data read as 0xFF and are taken.
void GetZText(Text& out, const Bytes& bytes, uint64_t position, uint64_t limit, uint64_t count);
// At most count characters, stopping before the stop byte; a position at or
// past count or the array's size reads as 0xFF and is taken.
void GetTextUntil(Text& out, const Bytes& bytes, uint64_t position, uint64_t count, uint8_t stop);
// The value at the position, or 0 when its last byte would be at or past the
// limit or the array's size.
uint32_t GetUInt32BE(const Bytes& bytes, uint64_t position, uint64_t limit);
uint32_t GetUInt32LE(const Bytes& bytes, uint64_t position, uint64_t limit);
uint16_t GetUInt16BE(const Bytes& bytes, uint64_t position, uint64_t limit);
uint16_t GetUInt16LE(const Bytes& bytes, uint64_t position, uint64_t limit);
// Entropy-coded bytes from start (up to end) appended to out: FF 00 becomes
// one FF; FF followed by another byte (a marker) or by the end is appended and
// ends the copy. The number of source bytes up to that FF, or 0 when the copy
// reached end without a marker.
uint64_t CopyByteRange(const Bytes& bytes, uint64_t start, uint64_t end, Bytes& out);
// count bytes of source from position into a new array that replaces out;
// true when all were there (else out holds those that were).
bool CopyBytes(Bytes& out, const Bytes& source, uint64_t position, uint64_t count);
