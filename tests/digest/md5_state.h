// Test access to the running state of an Md5, shared by the digest tests.
#ifndef NUXO_TESTS_DIGEST_MD5_STATE_H_
#define NUXO_TESTS_DIGEST_MD5_STATE_H_

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "digest/md5.h"

namespace nuxo {

class Md5Inspector {
 public:
  using Words = std::array<uint32_t, 4>;

  static Words chainingWords(const Md5& md5) {
    return {md5.chainingWords[0], md5.chainingWords[1], md5.chainingWords[2],
            md5.chainingWords[3]};
  }
  static uint32_t lowCount(const Md5& md5) { return md5.bitCount[0]; }
  static uint32_t highCount(const Md5& md5) { return md5.bitCount[1]; }
  static uint64_t pendingCount(const Md5& md5) {
    return (md5.bitCount[0] >> 3) & 63;
  }
  // The bytes of the incomplete block, as the invariants define them.
  static std::vector<uint8_t> pendingBytes(const Md5& md5) {
    return std::vector<uint8_t>(md5.blockBuffer,
                                md5.blockBuffer + pendingCount(md5));
  }
  static std::vector<uint8_t> digestBuffer(const Md5& md5) {
    return std::vector<uint8_t>(md5.digestBuffer, md5.digestBuffer + 16);
  }
  static bool digestReady(const Md5& md5) { return md5.digestReady; }

  static void transformBlock(Md5& md5, const uint8_t* block) {
    md5.transformBlock(block);
  }
  static void decodeWords(const uint8_t* bytes, uint32_t* words,
                          uint64_t count) {
    Md5::decodeWords(bytes, words, count);
  }
  static void encodeWords(const uint32_t* words, uint8_t* bytes,
                          uint64_t count) {
    Md5::encodeWords(words, bytes, count);
  }
};

// The chaining words of a new object folded over the whole 64-byte blocks
// at the start of `message`, one block at a time.
inline Md5Inspector::Words chainingAfterBlocks(
    const std::vector<uint8_t>& message) {
  Md5 reference;
  for (size_t i = 0; i + 64 <= message.size(); i += 64) {
    Md5Inspector::transformBlock(reference, message.data() + i);
  }
  return Md5Inspector::chainingWords(reference);
}

// Checks the three invariants of the running state against the message fed:
// the bit count, the chaining words after its whole blocks, and its tail
// waiting in the block buffer.
inline void expectStateOf(const Md5& md5, const std::vector<uint8_t>& message) {
  const uint64_t bits = uint64_t{8} * message.size();
  EXPECT_EQ(Md5Inspector::lowCount(md5), static_cast<uint32_t>(bits));
  EXPECT_EQ(Md5Inspector::highCount(md5), static_cast<uint32_t>(bits >> 32));
  EXPECT_EQ(Md5Inspector::chainingWords(md5), chainingAfterBlocks(message));
  const size_t tail = message.size() % 64;
  EXPECT_EQ(Md5Inspector::pendingBytes(md5),
            std::vector<uint8_t>(message.end() - tail, message.end()));
}

}  // namespace nuxo

#endif  // NUXO_TESTS_DIGEST_MD5_STATE_H_
