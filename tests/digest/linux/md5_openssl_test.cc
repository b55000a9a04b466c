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
#include "digest/md5_state.h"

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

// A private read-only anonymous mapping reads as the zero page: large
// inputs in one call cost address space, not memory.
class ZeroMapping {
 public:
  explicit ZeroMapping(uint64_t size) : size_(size) {
    void* start = mmap(nullptr, size, PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    start_ = start == MAP_FAILED ? nullptr : static_cast<const uint8_t*>(start);
  }
  ~ZeroMapping() {
    if (start_ != nullptr) {
      munmap(const_cast<uint8_t*>(start_), size_);
    }
  }
  const uint8_t* start() const { return start_; }

 private:
  uint64_t size_;
  const uint8_t* start_;
};

// 2^29 bytes in one call are exactly 2^32 bits: the high count word comes
// from the length itself, with no carry out of the low word.
TEST(Md5OpenSsl, SingleCallOf2To29Bytes) {
  const uint64_t size = uint64_t{1} << 29;
  ZeroMapping zeros(size);
  if (zeros.start() == nullptr) {
    GTEST_SKIP() << "no address space for the mapping";
  }
  Md5 md5(zeros.start(), size);
  EXPECT_EQ(Md5Inspector::lowCount(md5), 0u);
  EXPECT_EQ(Md5Inspector::highCount(md5), 1u);
  EXPECT_EQ(Md5Inspector::pendingCount(md5), 0u);
  EXPECT_EQ(md5.digestHex(), openSslDigest(zeros.start(), size));
}

// 2^32 + 64 bytes in one call: positions within the input pass 32 bits, and
// 2^26 + 1 blocks are compressed.
TEST(Md5OpenSsl, SingleCallPast4GiB) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a minute under the sanitizers; the plain build runs it";
#endif
  const uint64_t size = (uint64_t{1} << 32) + 64;
  ZeroMapping zeros(size);
  if (zeros.start() == nullptr) {
    GTEST_SKIP() << "no 4 GiB of address space";
  }
  Md5 md5(zeros.start(), size);
  EXPECT_EQ(Md5Inspector::lowCount(md5), 512u);
  EXPECT_EQ(Md5Inspector::highCount(md5), 8u);
  EXPECT_EQ(Md5Inspector::pendingCount(md5), 0u);
  // 2^32 + 64 zero bytes, as md5sum gives it.
  EXPECT_EQ(md5.digestHex(), "023258fcb1855ab326e9a40604531802");
}

}  // namespace
}  // namespace nuxo
