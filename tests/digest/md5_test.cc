// Md5: known answers, the running state, digest requests and streams.
#include "digest/md5.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "digest/md5_state.h"

namespace nuxo {
namespace {

using Words = Md5Inspector::Words;

const char kEmptyDigest[] = "d41d8cd98f00b204e9800998ecf8427e";
const Words kInitialWords = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

std::vector<uint8_t> patternBytes(size_t count, uint32_t seed = 1) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& byte : bytes) {
    byte = static_cast<uint8_t>(random());
  }
  return bytes;
}

std::string hexOf(const Words& words) {
  uint8_t bytes[16];
  Md5Inspector::encodeWords(words.data(), bytes, 16);
  return Md5::bytesToHex(bytes, 16);
}

// The digest by RFC 1321's padding rule written out here, folded with the
// block function: a check of the finalisation that shares only the block
// function with it.
std::string referenceDigest(std::vector<uint8_t> message) {
  const uint64_t bits = uint64_t{8} * message.size();
  message.push_back(0x80);
  while (message.size() % 64 != 56) {
    message.push_back(0);
  }
  for (int i = 0; i < 8; ++i) {
    message.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  return hexOf(chainingAfterBlocks(message));
}

// RFC 1321, appendix A.5, "Test suite".
TEST(Md5, RfcTestSuite) {
  struct Case {
    const char* message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890"
       "1234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    const std::string text = c.message;
    EXPECT_EQ(Md5(text).digestHex(), c.digest) << '"' << text << '"';
    EXPECT_EQ(Md5(text.data(), text.size()).digestHex(), c.digest) << text;
    Md5 bytes;
    bytes.update(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    EXPECT_EQ(Md5::bytesToHex(bytes.digestBytes(), 16), c.digest) << text;
  }
}

TEST(Md5, EmptyInputsGiveTheEmptyDigest) {
  EXPECT_EQ(Md5().digestHex(), kEmptyDigest);
  EXPECT_EQ(Md5(std::string()).digestHex(), kEmptyDigest);
  // A count of 0 reads nothing, so any address will do.
  EXPECT_EQ(Md5(nullptr, 0).digestHex(), kEmptyDigest);
  Md5 md5;
  md5.update(nullptr, 0);
  md5.updateMemory(nullptr, 0);
  md5.updateString("");
  EXPECT_EQ(md5.digestHex(), kEmptyDigest);
}

TEST(Md5, TextIsHashedOverItsWholeSizeNulsIncluded) {
  const std::string text("a\0b\0", 4);
  const uint8_t bytes[] = {'a', 0, 'b', 0};
  EXPECT_EQ(Md5(text).digestHex(), Md5(bytes, sizeof bytes).digestHex());
  EXPECT_NE(Md5(text).digestHex(), Md5(std::string("a")).digestHex());
  EXPECT_EQ(Md5(std::string("a\0b", 3)).digestHex(),
            "70350f6027bce3713f6b76473084309b");  // as md5sum gives it
}

// 55 bytes leave room for a pad of 1 and the length in one block; 56 and 63
// need a second block (pads of 64 and 57); 64 fill a block, and the second
// holds only pad (56) and length.
TEST(Md5, PadLengthAtBlockBoundaries) {
  struct Case {
    size_t length;
    const char* digest;  // of that many letters 'a', as md5sum gives it
  };
  const Case cases[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"},
      {56, "3b0c8ac703f828b04c6c197006d17218"},
      {63, "b06521f39153d618550606be297466d5"},
      {64, "014842d480b571495a4a0363793f7367"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Md5(std::string(c.length, 'a')).digestHex(), c.digest)
        << c.length;
  }
}

// For every length over a few blocks: the digest is RFC 1321's; a request
// changes nothing of the running state; a second request agrees with the
// first; and input after a request continues the same message.
TEST(Md5, RepeatedAndContinuedRequests) {
  const std::vector<uint8_t> message = patternBytes(300);
  for (size_t length = 0; length <= 200; ++length) {
    SCOPED_TRACE(length);
    const std::vector<uint8_t> head(message.begin(), message.begin() + length);
    Md5 md5(head.data(), head.size());
    const std::string first = md5.digestHex();
    EXPECT_EQ(first, referenceDigest(head));
    expectStateOf(md5, head);
    EXPECT_TRUE(Md5Inspector::digestReady(md5));
    EXPECT_EQ(md5.digestHex(), first);
    EXPECT_EQ(Md5::bytesToHex(md5.digestBytes(), 16), first);

    const size_t more = length % 67 + 1;
    md5.updateMemory(message.data() + length, more);
    const std::vector<uint8_t> whole(message.begin(),
                                     message.begin() + length + more);
    EXPECT_EQ(md5.digestHex(), Md5(whole.data(), whole.size()).digestHex());
    expectStateOf(md5, whole);
  }
}

TEST(Md5, DigestTextHasOnlyLowerCaseHexDigits) {
  for (uint32_t seed = 0; seed < 50; ++seed) {
    const std::vector<uint8_t> message = patternBytes(seed * 7, seed);
    const std::string hex = Md5(message.data(), message.size()).digestHex();
    ASSERT_EQ(hex.size(), 32u);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos)
        << hex;
  }
}

TEST(Md5, BytesToHex) {
  const uint8_t bytes[] = {0x00, 0x0F, 0xA0, 0xFF, 0x5c, 0x93};
  EXPECT_EQ(Md5::bytesToHex(bytes, 0), "");
  EXPECT_EQ(Md5::bytesToHex(nullptr, 0), "");
  EXPECT_EQ(Md5::bytesToHex(bytes, 4), "000fa0ff");
  EXPECT_EQ(Md5::bytesToHex(bytes, 6), "000fa0ff5c93");
}

TEST(Md5State, InitialStateAfterConstructionAndRestart) {
  Md5 fresh;
  EXPECT_EQ(Md5Inspector::chainingWords(fresh), kInitialWords);
  EXPECT_EQ(Md5Inspector::lowCount(fresh), 0u);
  EXPECT_EQ(Md5Inspector::highCount(fresh), 0u);
  EXPECT_FALSE(Md5Inspector::digestReady(fresh));

  const std::vector<uint8_t> message = patternBytes(150);
  Md5 used(message.data(), message.size());
  used.digestBytes();
  used.restart();
  EXPECT_EQ(Md5Inspector::chainingWords(used), kInitialWords);
  EXPECT_EQ(Md5Inspector::lowCount(used), 0u);
  EXPECT_EQ(Md5Inspector::highCount(used), 0u);
  EXPECT_FALSE(Md5Inspector::digestReady(used));
  EXPECT_EQ(used.digestHex(), kEmptyDigest);
  used.updateString("abc");
  EXPECT_EQ(used.digestHex(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5State, ZeroLengthUpdateOnlyClearsTheDigestFlag) {
  const std::vector<uint8_t> message = patternBytes(70);
  Md5 md5(message.data(), message.size());
  const std::string digest = md5.digestHex();
  ASSERT_TRUE(Md5Inspector::digestReady(md5));

  md5.update(nullptr, 0);
  EXPECT_FALSE(Md5Inspector::digestReady(md5));
  expectStateOf(md5, message);
  EXPECT_EQ(md5.digestHex(), digest);

  md5.updateString("");
  EXPECT_FALSE(Md5Inspector::digestReady(md5));
  md5.updateMemory(nullptr, 0);
  expectStateOf(md5, message);
  EXPECT_EQ(md5.digestHex(), digest);
}

// Piece lengths fed one call each; after every call the state must be that
// of the message so far (its whole blocks compressed, its tail pending).
TEST(Md5State, BlockAccountingAcrossCalls) {
  struct Case {
    std::vector<size_t> pieces;
    uint64_t pending;
    uint32_t lowCount;
  };
  const Case cases[] = {
      {{63}, 63, 504},          // nothing compressed yet
      {{64}, 0, 512},           // one block, through the buffer
      {{10, 54}, 0, 512},       // the block completes in the second call
      {{10, 200}, 18, 1680},    // buffer, then two blocks in place
      {{0, 64, 0, 128}, 0, 1536},
      {{1, 62, 1, 63, 65}, 0, 1536},
      {{5, 300, 7}, 56, 2496},
  };
  const std::vector<uint8_t> source = patternBytes(1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.pieces));
    Md5 md5;
    std::vector<uint8_t> fed;
    for (size_t piece : c.pieces) {
      const uint8_t* start = source.data() + fed.size();
      md5.update(start, piece);
      fed.insert(fed.end(), start, start + piece);
      expectStateOf(md5, fed);
    }
    EXPECT_EQ(Md5Inspector::pendingCount(md5), c.pending);
    EXPECT_EQ(Md5Inspector::lowCount(md5), c.lowCount);
    EXPECT_EQ(md5.digestHex(), referenceDigest(fed));
  }
}

// Random piece sizes (0 included) through every update operation leave the
// same state and digest as one call.
TEST(Md5State, PiecesOfAnySizeEqualOneCall) {
  std::mt19937 random(20240611);
  const std::vector<uint8_t> message = patternBytes(5000, 7);
  Md5 whole(message.data(), message.size());
  const std::string expected = whole.digestHex();
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    Md5 md5;
    size_t fed = 0;
    const size_t largest = round % 2 ? 70 : 300;
    while (fed < message.size()) {
      size_t piece = random() % (largest + 1);
      if (piece > message.size() - fed) {
        piece = message.size() - fed;
      }
      const uint8_t* start = message.data() + fed;
      switch (random() % 3) {
        case 0:
          md5.update(start, piece);
          break;
        case 1:
          md5.updateMemory(start, piece);
          break;
        default:
          md5.updateString(
              std::string(reinterpret_cast<const char*>(start), piece));
      }
      fed += piece;
    }
    expectStateOf(md5, message);
    EXPECT_EQ(md5.digestHex(), expected);
  }
}

// 2^29 bytes are 2^32 bits: the low count word wraps to 0 and carries into
// the high word, here within one call of a few bytes.
TEST(Md5State, BitCountCarriesIntoTheHighWord) {
  const std::vector<uint8_t> zeros(1 << 20);
  Md5 md5;
  for (int i = 0; i < 511; ++i) {
    md5.update(zeros.data(), zeros.size());
  }
  md5.update(zeros.data(), zeros.size() - 3);
  EXPECT_EQ(Md5Inspector::lowCount(md5),
            static_cast<uint32_t>((uint64_t{1} << 32) - 24));
  EXPECT_EQ(Md5Inspector::highCount(md5), 0u);
  md5.update(zeros.data(), 3);
  EXPECT_EQ(Md5Inspector::lowCount(md5), 0u);
  EXPECT_EQ(Md5Inspector::highCount(md5), 1u);
  EXPECT_EQ(Md5Inspector::pendingCount(md5), 0u);
  // 2^29 zero bytes, as md5sum gives it: the high word reaches the length
  // bytes of the pad.
  EXPECT_EQ(md5.digestHex(), "aa559b4e3523a6c931f08f4df52d58f2");
}

TEST(Md5Block, TransformOfPaddedRfcMessages) {
  uint8_t emptyBlock[64] = {0x80};
  uint8_t abcBlock[64] = {'a', 'b', 'c', 0x80};
  abcBlock[56] = 24;
  struct Case {
    const uint8_t* block;
    const char* digest;
  };
  const Case cases[] = {
      {emptyBlock, "d41d8cd98f00b204e9800998ecf8427e"},
      {abcBlock, "900150983cd24fb0d6963f7d28e17f72"},
  };
  for (const Case& c : cases) {
    Md5 md5;
    Md5Inspector::transformBlock(md5, c.block);
    EXPECT_EQ(hexOf(Md5Inspector::chainingWords(md5)), c.digest);
  }
}

TEST(Md5Block, TransformChangesOnlyTheChainingWords) {
  const std::vector<uint8_t> fed = patternBytes(75, 3);
  Md5 md5(fed.data(), fed.size());
  const std::vector<uint8_t> digest = std::vector<uint8_t>(
      md5.digestBytes(), md5.digestBytes() + 16);
  const std::vector<uint8_t> block = patternBytes(64, 4);
  const std::vector<uint8_t> blockBefore = block;
  const Words before = Md5Inspector::chainingWords(md5);

  Md5Inspector::transformBlock(md5, block.data());
  EXPECT_EQ(block, blockBefore);
  EXPECT_NE(Md5Inspector::chainingWords(md5), before);
  EXPECT_EQ(Md5Inspector::lowCount(md5), 600u);
  EXPECT_EQ(Md5Inspector::highCount(md5), 0u);
  EXPECT_EQ(Md5Inspector::pendingBytes(md5),
            std::vector<uint8_t>(fed.begin() + 64, fed.end()));
  EXPECT_TRUE(Md5Inspector::digestReady(md5));
  EXPECT_EQ(Md5Inspector::digestBuffer(md5), digest);
}

TEST(Md5Block, WordsAreLittleEndianAtAnyAlignment) {
  uint8_t bytes[4];
  const uint32_t word = 1 + 2 * (1u << 8) + 3 * (1u << 16) + 4 * (1u << 24);
  Md5Inspector::encodeWords(&word, bytes, 4);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4),
            (std::vector<uint8_t>{1, 2, 3, 4}));
  uint32_t decoded = 0;
  Md5Inspector::decodeWords(bytes, &decoded, 4);
  EXPECT_EQ(decoded, word);

  // Odd addresses on both sides, two words, first word first.
  alignas(4) uint8_t raw[12] = {0,    0x78, 0x56, 0x34, 0x12,
                                0xef, 0xbe, 0xad, 0xde};
  uint32_t wordsOut[3];
  Md5Inspector::decodeWords(raw + 1, wordsOut, 8);
  EXPECT_EQ(wordsOut[0], 0x12345678u);
  EXPECT_EQ(wordsOut[1], 0xdeadbeefu);
  uint8_t back[12] = {};
  Md5Inspector::encodeWords(wordsOut, back + 3, 8);
  EXPECT_EQ(std::vector<uint8_t>(back + 3, back + 11),
            std::vector<uint8_t>(raw + 1, raw + 9));

  // A count of 0 writes nothing.
  uint8_t untouchedBytes[4] = {9, 9, 9, 9};
  uint32_t untouchedWord = 0x99999999;
  Md5Inspector::encodeWords(&word, untouchedBytes, 0);
  Md5Inspector::decodeWords(bytes, &untouchedWord, 0);
  EXPECT_EQ(std::vector<uint8_t>(untouchedBytes, untouchedBytes + 4),
            (std::vector<uint8_t>{9, 9, 9, 9}));
  EXPECT_EQ(untouchedWord, 0x99999999u);
}

// Streams over files in a folder of the test's own.
class Md5Stream : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    folder_ = std::filesystem::temp_directory_path() /
              ("md5_stream_test_" + std::to_string(std::random_device{}()) +
               "_" + std::to_string(serial++));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::filesystem::path writeFile(const std::string& name,
                                  const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = folder_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    EXPECT_TRUE(out) << path;
    return path;
  }

  std::filesystem::path folder_;
};

// 1024 bytes end with a read of 0 bytes, 1025 with a read of 1; bytes of
// value 0x1a and CR LF pairs are in the pattern, as a binary stream keeps them.
TEST_F(Md5Stream, WholeStreamEqualsTheSameBytesAsMemory) {
  for (size_t length : {0, 1, 1023, 1024, 1025, 2048, 5000}) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> bytes =
        patternBytes(length, static_cast<uint32_t>(length));
    if (length >= 3) {
      bytes[0] = 0x1a;
      bytes[1] = '\r';
      bytes[2] = '\n';
    }
    const auto path = writeFile("data.bin", bytes);
    std::ifstream stream(path, std::ios::binary);
    ASSERT_TRUE(stream.is_open());
    Md5 md5(stream);
    EXPECT_EQ(md5.digestHex(), Md5(bytes.data(), bytes.size()).digestHex());
    EXPECT_FALSE(stream.is_open());
  }
}

TEST_F(Md5Stream, StreamContinuesEarlierInput) {
  const std::vector<uint8_t> bytes = patternBytes(1500, 11);
  const auto path = writeFile("data.bin", bytes);
  std::ifstream stream(path, std::ios::binary);
  Md5 md5;
  md5.updateString("abc");
  md5.updateStream(stream);
  std::vector<uint8_t> whole = {'a', 'b', 'c'};
  whole.insert(whole.end(), bytes.begin(), bytes.end());
  EXPECT_EQ(md5.digestHex(), Md5(whole.data(), whole.size()).digestHex());
}

TEST_F(Md5Stream, PartlyReadStreamGivesTheRest) {
  const std::vector<uint8_t> bytes = patternBytes(1100, 12);
  const auto path = writeFile("data.bin", bytes);
  std::ifstream stream(path, std::ios::binary);
  char skipped[10];
  stream.read(skipped, sizeof skipped);
  Md5 md5(stream);
  EXPECT_EQ(md5.digestHex(),
            Md5(bytes.data() + 10, bytes.size() - 10).digestHex());
  EXPECT_FALSE(stream.is_open());
}

TEST_F(Md5Stream, FailedOpeningGivesTheEmptyDigest) {
  std::ifstream stream(folder_ / "missing.bin", std::ios::binary);
  ASSERT_TRUE(stream.fail());
  const std::ios::iostate state = stream.rdstate();
  Md5 md5(stream);
  EXPECT_EQ(md5.digestHex(), kEmptyDigest);
  EXPECT_EQ(stream.rdstate(), state);
}

// A stream that is open but failed is neither read nor closed: once its
// state is cleared, it still delivers its first byte.
TEST_F(Md5Stream, FailedStreamIsLeftOpenAndUnread) {
  const auto path = writeFile("data.bin", {7, 8, 9});
  std::ifstream stream(path, std::ios::binary);
  stream.setstate(std::ios::failbit);
  Md5 md5;
  md5.updateString("abc");
  md5.updateStream(stream);
  EXPECT_EQ(md5.digestHex(), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_TRUE(stream.is_open());
  EXPECT_EQ(stream.rdstate(), std::ios::failbit);
  stream.clear();
  EXPECT_EQ(stream.get(), 7);
}

TEST_F(Md5Stream, StreamAtEndOfFileIsClosedWithoutInput) {
  const auto path = writeFile("data.bin", {1, 2, 3});
  std::ifstream stream(path, std::ios::binary);
  char all[3];
  stream.read(all, 3);
  EXPECT_EQ(stream.peek(), std::ifstream::traits_type::eof());
  ASSERT_TRUE(stream.eof());
  ASSERT_FALSE(stream.fail());
  Md5 md5(stream);
  EXPECT_EQ(md5.digestHex(), kEmptyDigest);
  EXPECT_FALSE(stream.is_open());
}

// Delivers its bytes, then fails by throwing, as a stream buffer reports a
// read error; the stream turns that into its bad state without end of file.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::vector<uint8_t> bytes)
      : bytes_(std::move(bytes)) {
    char* start = reinterpret_cast<char*>(bytes_.data());
    setg(start, start, start + bytes_.size());
  }

 protected:
  int_type underflow() override { throw std::runtime_error("read error"); }

 private:
  std::vector<uint8_t> bytes_;
};

// The chunks read before a read error are fed and the reading ends there;
// waiting for end of file alone would loop here for ever. (The read that
// meets the error reports no bytes, so two whole chunks make the fixture.)
TEST_F(Md5Stream, ReadErrorEndsTheReading) {
  const std::vector<uint8_t> bytes = patternBytes(2048, 13);
  FailingBuffer failing(bytes);
  std::ifstream stream;
  static_cast<std::istream&>(stream).rdbuf(&failing);
  ASSERT_TRUE(stream.good());
  Md5 md5(stream);
  EXPECT_TRUE(stream.bad());
  EXPECT_FALSE(stream.eof());
  EXPECT_EQ(md5.digestHex(), Md5(bytes.data(), bytes.size()).digestHex());
}

// The stream's own failure report is the caller's to handle: it passes
// through, and the object stays usable.
TEST_F(Md5Stream, ExceptionsEnabledByTheCallerPassThrough) {
  const auto path = writeFile("data.bin", patternBytes(1025, 14));
  std::ifstream stream(path, std::ios::binary);
  stream.exceptions(std::ios::failbit);
  Md5 md5;
  EXPECT_THROW(md5.updateStream(stream), std::exception);
  md5.restart();
  md5.updateString("abc");
  EXPECT_EQ(md5.digestHex(), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace nuxo
