// MD5 message digest (RFC 1321), fed incrementally.
#ifndef NUXO_DIGEST_MD5_H_
#define NUXO_DIGEST_MD5_H_

#include <cstdint>
#include <fstream>
#include <string>

namespace nuxo {

// The running state of one MD5 digest. A plain value: no heap, no resources.
// Input may be fed in pieces of any size; a digest request (digestBytes,
// digestHex) leaves the running state as it was, so input may continue after
// it and a later request covers everything fed since construction or restart.
// One object serves one thread at a time.
class Md5 {
 public:
  Md5();
  explicit Md5(const std::string& text);
  Md5(const void* memory, uint64_t length);
  // Reads the stream to its end and closes it (see updateStream).
  explicit Md5(std::ifstream& stream);

  // Begins a new message in the same object.
  void restart();

  // Adds bytes to the message. Any count, 0 included; `input` covers it.
  void update(const uint8_t* input, uint64_t length);
  // All of the text's bytes, NULs included; no terminator.
  void updateString(const std::string& text);
  void updateMemory(const void* memory, uint64_t length);
  // Feeds the stream in chunks of streamChunkSize bytes until end of file,
  // then closes it. A stream failed on entry is left as it is: nothing read,
  // not closed. A read error ends the reading like end of file. On a stream
  // with exceptions enabled by the caller, the stream's own failure report
  // passes through; the object then holds the chunks fed before it.
  void updateStream(std::ifstream& stream);

  // The digest of all bytes fed so far: 16 bytes, valid as long as the
  // object, changed by a later request that follows new input.
  const uint8_t* digestBytes();
  // The same digest as 32 lower-case hexadecimal digits.
  std::string digestHex();

  // Two lower-case hexadecimal digits per byte, high nibble first.
  static std::string bytesToHex(const uint8_t* bytes, uint64_t count);

  static constexpr uint64_t streamChunkSize = 1024;

 private:
  void computeDigest();
  void transformBlock(const uint8_t block[64]);
  static void decodeWords(const uint8_t* bytes, uint32_t* words, uint64_t count);
  static void encodeWords(const uint32_t* words, uint8_t* bytes, uint64_t count);

  static const uint8_t paddingBlock[64];
  static const char hexDigits[17];

  uint32_t chainingWords[4];
  uint32_t bitCount[2];  // low word first
  uint8_t blockBuffer[64];
  uint8_t digestBuffer[16];
  bool digestReady;

  friend class Md5Inspector;  // tests read the running state
};

}  // namespace nuxo

#endif  // NUXO_DIGEST_MD5_H_
