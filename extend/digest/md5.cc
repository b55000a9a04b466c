#include "digest/md5.h"

#include <cstring>

namespace nuxo {

namespace {

// RFC 1321's initial chaining words A to D.
constexpr uint32_t kInitialA = 0x67452301;
constexpr uint32_t kInitialB = 0xefcdab89;
constexpr uint32_t kInitialC = 0x98badcfe;
constexpr uint32_t kInitialD = 0x10325476;

inline uint32_t rotateLeft(uint32_t value, int amount) {
  return (value << amount) | (value >> (32 - amount));
}

// One step of each round: a = b + ((a + f(b, c, d) + x + t) <<< s), where x
// is the message word and t the step's constant. The auxiliary functions are
// written so that the part that does not wait for b (the newest word) can be
// worked out early; the results are RFC 1321's F, G, H and I exactly.

// F(b, c, d) = (b & c) | (~b & d), as d ^ (b & (c ^ d)).
inline void stepF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x,
                  uint32_t t, int s) {
  a += x + t;
  a += d ^ (b & (c ^ d));
  a = rotateLeft(a, s) + b;
}

// G(b, c, d) = (b & d) | (c & ~d); the two terms share no bit, so they may
// be added one at a time, and the one without b first.
inline void stepG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x,
                  uint32_t t, int s) {
  a += x + t;
  a += c & ~d;
  a += b & d;
  a = rotateLeft(a, s) + b;
}

// H(b, c, d) = b ^ c ^ d.
inline void stepH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x,
                  uint32_t t, int s) {
  a += x + t;
  a += b ^ (c ^ d);
  a = rotateLeft(a, s) + b;
}

// I(b, c, d) = c ^ (b | ~d).
inline void stepI(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x,
                  uint32_t t, int s) {
  a += x + t;
  a += c ^ (b | ~d);
  a = rotateLeft(a, s) + b;
}

}  // namespace

const uint8_t Md5::paddingBlock[64] = {0x80};
const char Md5::hexDigits[17] = "0123456789abcdef";

Md5::Md5() { restart(); }

Md5::Md5(const std::string& text) {
  restart();
  updateString(text);
}

Md5::Md5(const void* memory, uint64_t length) {
  restart();
  updateMemory(memory, length);
}

Md5::Md5(std::ifstream& stream) {
  restart();
  updateStream(stream);
}

// The buffers are left as they are: the invariants keep their stale bytes
// from ever being read.
void Md5::restart() {
  chainingWords[0] = kInitialA;
  chainingWords[1] = kInitialB;
  chainingWords[2] = kInitialC;
  chainingWords[3] = kInitialD;
  bitCount[0] = 0;
  bitCount[1] = 0;
  digestReady = false;
}

void Md5::update(const uint8_t* input, uint64_t length) {
  digestReady = false;
  const uint64_t pending = (bitCount[0] >> 3) & 63;

  const uint32_t addedBits = static_cast<uint32_t>(length << 3);
  bitCount[0] += addedBits;
  if (bitCount[0] < addedBits) {
    ++bitCount[1];
  }
  bitCount[1] += static_cast<uint32_t>(length >> 29);

  const uint64_t room = 64 - pending;
  if (length < room) {
    // A count of 0 may come with any address, null included: copy nothing.
    if (length != 0) {
      std::memcpy(blockBuffer + pending, input, static_cast<size_t>(length));
    }
    return;
  }

  // The first block of the call completes the pending one in the buffer;
  // every further whole block is compressed where the caller holds it.
  std::memcpy(blockBuffer + pending, input, static_cast<size_t>(room));
  transformBlock(blockBuffer);
  uint64_t position = room;
  while (length - position >= 64) {
    transformBlock(input + position);
    position += 64;
  }
  if (position != length) {
    std::memcpy(blockBuffer, input + position,
                static_cast<size_t>(length - position));
  }
}

void Md5::updateString(const std::string& text) {
  update(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void Md5::updateMemory(const void* memory, uint64_t length) {
  update(static_cast<const uint8_t*>(memory), length);
}

// The loop stops at the first read that leaves the stream anything but good.
// A short read at the end of the data sets end of file; a stream buffer that
// fails by throwing leaves the stream bad without end of file, and waiting
// for end of file alone would then never stop.
void Md5::updateStream(std::ifstream& stream) {
  if (stream.fail()) {
    return;
  }
  char chunk[streamChunkSize];
  while (stream.good()) {
    stream.read(chunk, streamChunkSize);
    const std::streamsize delivered = stream.gcount();
    if (delivered > 0) {
      update(reinterpret_cast<const uint8_t*>(chunk),
             static_cast<uint64_t>(delivered));
    }
  }
  stream.close();
}

// Finishes a copy of the message and puts the running state back, so that a
// digest request ends nothing and input may continue after it.
void Md5::computeDigest() {
  uint32_t savedChaining[4];
  uint32_t savedCount[2];
  uint8_t savedBlock[64];
  std::memcpy(savedChaining, chainingWords, sizeof savedChaining);
  std::memcpy(savedCount, bitCount, sizeof savedCount);
  std::memcpy(savedBlock, blockBuffer, sizeof savedBlock);

  // The length is taken before the pad, since feeding the pad advances it.
  uint8_t lengthBytes[8];
  encodeWords(bitCount, lengthBytes, 8);
  const uint32_t pending = (bitCount[0] >> 3) & 63;
  const uint32_t padLength = pending < 56 ? 56 - pending : 120 - pending;
  update(paddingBlock, padLength);
  update(lengthBytes, 8);
  encodeWords(chainingWords, digestBuffer, 16);

  std::memcpy(chainingWords, savedChaining, sizeof savedChaining);
  std::memcpy(bitCount, savedCount, sizeof savedCount);
  std::memcpy(blockBuffer, savedBlock, sizeof savedBlock);
}

const uint8_t* Md5::digestBytes() {
  if (!digestReady) {
    computeDigest();
    digestReady = true;
  }
  return digestBuffer;
}

std::string Md5::digestHex() {
  return bytesToHex(digestBytes(), sizeof digestBuffer);
}

// The text is made at its full length at once and its characters written in
// place: appending one character at a time makes the string reload its own
// length after every character stored, which costs more than the digest.
std::string Md5::bytesToHex(const uint8_t* bytes, uint64_t count) {
  std::string text(static_cast<size_t>(count * 2), '\0');
  char* out = &text[0];
  for (uint64_t i = 0; i < count; ++i) {
    out[2 * i] = hexDigits[bytes[i] >> 4];
    out[2 * i + 1] = hexDigits[bytes[i] & 15];
  }
  return text;
}

// The byte-wise forms keep the result free of the host's byte order and of
// the alignment of either address; compilers turn them into plain loads and
// stores on little-endian hosts.
void Md5::decodeWords(const uint8_t* bytes, uint32_t* words, uint64_t count) {
  for (uint64_t k = 0; k < count / 4; ++k) {
    const uint8_t* b = bytes + 4 * k;
    words[k] = static_cast<uint32_t>(b[0]) |
               (static_cast<uint32_t>(b[1]) << 8) |
               (static_cast<uint32_t>(b[2]) << 16) |
               (static_cast<uint32_t>(b[3]) << 24);
  }
}

void Md5::encodeWords(const uint32_t* words, uint8_t* bytes, uint64_t count) {
  for (uint64_t k = 0; k < count / 4; ++k) {
    uint8_t* b = bytes + 4 * k;
    b[0] = static_cast<uint8_t>(words[k]);
    b[1] = static_cast<uint8_t>(words[k] >> 8);
    b[2] = static_cast<uint8_t>(words[k] >> 16);
    b[3] = static_cast<uint8_t>(words[k] >> 24);
  }
}

// RFC 1321, section 3.4: the 64 steps in the standard's order, each with its
// message word, rotation and constant in place.
//
// Each message word is decoded where its first step needs it; the compiler
// keeps the sixteen words as locals from there on. Decoding all 64 bytes into
// an array up front lets the compiler copy them with 16-byte loads, and those
// stall when the block was just written into the buffer in smaller pieces, as
// it always is for the last block of a digest.
void Md5::transformBlock(const uint8_t block[64]) {
  const auto x = [block](int k) {
    uint32_t word;
    decodeWords(block + 4 * k, &word, 4);
    return word;
  };
  uint32_t a = chainingWords[0];
  uint32_t b = chainingWords[1];
  uint32_t c = chainingWords[2];
  uint32_t d = chainingWords[3];

  // Round 1.
  stepF(a, b, c, d, x(0), 0xd76aa478, 7);
  stepF(d, a, b, c, x(1), 0xe8c7b756, 12);
  stepF(c, d, a, b, x(2), 0x242070db, 17);
  stepF(b, c, d, a, x(3), 0xc1bdceee, 22);
  stepF(a, b, c, d, x(4), 0xf57c0faf, 7);
  stepF(d, a, b, c, x(5), 0x4787c62a, 12);
  stepF(c, d, a, b, x(6), 0xa8304613, 17);
  stepF(b, c, d, a, x(7), 0xfd469501, 22);
  stepF(a, b, c, d, x(8), 0x698098d8, 7);
  stepF(d, a, b, c, x(9), 0x8b44f7af, 12);
  stepF(c, d, a, b, x(10), 0xffff5bb1, 17);
  stepF(b, c, d, a, x(11), 0x895cd7be, 22);
  stepF(a, b, c, d, x(12), 0x6b901122, 7);
  stepF(d, a, b, c, x(13), 0xfd987193, 12);
  stepF(c, d, a, b, x(14), 0xa679438e, 17);
  stepF(b, c, d, a, x(15), 0x49b40821, 22);

  // Round 2.
  stepG(a, b, c, d, x(1), 0xf61e2562, 5);
  stepG(d, a, b, c, x(6), 0xc040b340, 9);
  stepG(c, d, a, b, x(11), 0x265e5a51, 14);
  stepG(b, c, d, a, x(0), 0xe9b6c7aa, 20);
  stepG(a, b, c, d, x(5), 0xd62f105d, 5);
  stepG(d, a, b, c, x(10), 0x02441453, 9);
  stepG(c, d, a, b, x(15), 0xd8a1e681, 14);
  stepG(b, c, d, a, x(4), 0xe7d3fbc8, 20);
  stepG(a, b, c, d, x(9), 0x21e1cde6, 5);
  stepG(d, a, b, c, x(14), 0xc33707d6, 9);
  stepG(c, d, a, b, x(3), 0xf4d50d87, 14);
  stepG(b, c, d, a, x(8), 0x455a14ed, 20);
  stepG(a, b, c, d, x(13), 0xa9e3e905, 5);
  stepG(d, a, b, c, x(2), 0xfcefa3f8, 9);
  stepG(c, d, a, b, x(7), 0x676f02d9, 14);
  stepG(b, c, d, a, x(12), 0x8d2a4c8a, 20);

  // Round 3.
  stepH(a, b, c, d, x(5), 0xfffa3942, 4);
  stepH(d, a, b, c, x(8), 0x8771f681, 11);
  stepH(c, d, a, b, x(11), 0x6d9d6122, 16);
  stepH(b, c, d, a, x(14), 0xfde5380c, 23);
  stepH(a, b, c, d, x(1), 0xa4beea44, 4);
  stepH(d, a, b, c, x(4), 0x4bdecfa9, 11);
  stepH(c, d, a, b, x(7), 0xf6bb4b60, 16);
  stepH(b, c, d, a, x(10), 0xbebfbc70, 23);
  stepH(a, b, c, d, x(13), 0x289b7ec6, 4);
  stepH(d, a, b, c, x(0), 0xeaa127fa, 11);
  stepH(c, d, a, b, x(3), 0xd4ef3085, 16);
  stepH(b, c, d, a, x(6), 0x04881d05, 23);
  stepH(a, b, c, d, x(9), 0xd9d4d039, 4);
  stepH(d, a, b, c, x(12), 0xe6db99e5, 11);
  stepH(c, d, a, b, x(15), 0x1fa27cf8, 16);
  stepH(b, c, d, a, x(2), 0xc4ac5665, 23);

  // Round 4.
  stepI(a, b, c, d, x(0), 0xf4292244, 6);
  stepI(d, a, b, c, x(7), 0x432aff97, 10);
  stepI(c, d, a, b, x(14), 0xab9423a7, 15);
  stepI(b, c, d, a, x(5), 0xfc93a039, 21);
  stepI(a, b, c, d, x(12), 0x655b59c3, 6);
  stepI(d, a, b, c, x(3), 0x8f0ccc92, 10);
  stepI(c, d, a, b, x(10), 0xffeff47d, 15);
  stepI(b, c, d, a, x(1), 0x85845dd1, 21);
  stepI(a, b, c, d, x(8), 0x6fa87e4f, 6);
  stepI(d, a, b, c, x(15), 0xfe2ce6e0, 10);
  stepI(c, d, a, b, x(6), 0xa3014314, 15);
  stepI(b, c, d, a, x(13), 0x4e0811a1, 21);
  stepI(a, b, c, d, x(4), 0xf7537e82, 6);
  stepI(d, a, b, c, x(11), 0xbd3af235, 10);
  stepI(c, d, a, b, x(2), 0x2ad7d2bb, 15);
  stepI(b, c, d, a, x(9), 0xeb86d391, 21);

  chainingWords[0] += a;
  chainingWords[1] += b;
  chainingWords[2] += c;
  chainingWords[3] += d;
}

}  // namespace nuxo
