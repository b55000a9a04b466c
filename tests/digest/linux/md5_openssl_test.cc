// Md5 against OpenSSL's MD5, and lengths beyond 32 bits over the zero page.
#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED  // MD5_CTX exposes the running state
#include <openssl/md5.h>
#include <sys/mman.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "digest/md5.h"
#include "digest/md5_inspector.h"

namespace nuxo {
namespace {

std::string openSslDigest(const uint8_t* bytes, size_t count) {
  uint8_t digest[MD5_DIGEST_LENGTH];
  MD5(bytes, count, digest);
  return Md5::bytesToHex(digest, sizeof digest);
}

void expectSameState(const Md5& md5, const MD5_CTX& openssl) {
  EXPECT_EQ(Md5Inspector::chainingWords(md5),
            (Md5Inspector::Words{openssl.A, openssl.B, openssl.C, openssl.D}));
  EXPECT_EQ(Md5Inspector::lowCount(md5), openssl.Nl);
  EXPECT_EQ(Md5Inspector::highCount(md5), openssl.Nh);
}

// Every length up to a few blocks, then longer ones, each fed in random
// pieces (0 included) with digest requests at random points; after every
// piece the running state must be OpenSSL's, and every digest that of the
// prefix fed so far.
TEST(Md5OpenSsl, RandomMessagesInRandomPieces) {
  std::mt19937 random(1321);
  std::vector<size_t> lengths;
  for (size_t length = 0; length <= 200; ++length) {
    lengths.push_back(length);
  }
  for (int i = 0; i < 100; ++i) {
    lengths.push_back(random() % 20000);
  }

  for (size_t length : lengths) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> message(length);
    for (uint8_t& byte : message) {
      byte = static_cast<uint8_t>(random());
    }
    Md5 md5;
    MD5_CTX openssl;
    MD5_Init(&openssl);
    const size_t largest = 1 + random() % 300;
    size_t fed = 0;
    while (fed < length) {
      size_t piece = random() % (largest + 1);
      if (piece > length - fed) {
        piece = length - fed;
      }
      md5.update(message.data() + fed, piece);
      MD5_Update(&openssl, message.data() + fed, piece);
      fed += piece;
      expectSameState(md5, openssl);
      if (random() % 8 == 0) {
        ASSERT_EQ(md5.digestHex(), openSslDigest(message.data(), fed));
      }
    }
    EXPECT_EQ(md5.digestHex(), openSslDigest(message.data(), length));
    EXPECT_EQ(Md5(message.data(), message.size()).digestHex(),
              openSslDigest(message.data(), length));
  }
}

// Single calls whose bit count needs the high word: 2^29 bytes (exactly
// 2^32 bits) and 2^32 + 64 bytes, where positions within the input pass 32
// bits. A private read-only anonymous mapping reads as the zero page, so
// the 4 GiB cost address space, not memory.
TEST(Md5OpenSsl, SingleCallsBeyond32Bits) {
  const uint64_t big = (uint64_t{1} << 32) + 64;
  void* zeros = mmap(nullptr, big, PROT_READ,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (zeros == MAP_FAILED) {
    GTEST_SKIP() << "no 4 GiB of address space";
  }

  Md5 small(zeros, uint64_t{1} << 29);
  EXPECT_EQ(Md5Inspector::lowCount(small), 0u);
  EXPECT_EQ(Md5Inspector::highCount(small), 1u);
  EXPECT_EQ(Md5Inspector::pendingCount(small), 0u);
  EXPECT_EQ(small.digestHex(),
            openSslDigest(static_cast<const uint8_t*>(zeros), size_t{1} << 29));

  // 2^26 + 1 blocks; the digest of 2^32 + 64 zero bytes as md5sum gives it.
  Md5 large(zeros, big);
  EXPECT_EQ(Md5Inspector::lowCount(large), 512u);
  EXPECT_EQ(Md5Inspector::highCount(large), 8u);
  EXPECT_EQ(Md5Inspector::pendingCount(large), 0u);
  EXPECT_EQ(large.digestHex(), "023258fcb1855ab326e9a40604531802");

  munmap(zeros, big);
}

}  // namespace
}  // namespace nuxo
