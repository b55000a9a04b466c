#include "platform/linux/wide_out.h"

#include <iostream>
#include <streambuf>
#include <string>

#include "platform/linux/codepage.h"

namespace nuxo {
namespace platform {

namespace {

// Turns UTF-16 units into UTF-8 on std::cout. The UTF-8 is gathered and
// handed on at each flush, so that a line goes out in one write (a host may
// leave stdout unbuffered). A surrogate pair may be split across two writes,
// so a high surrogate waits for its partner; one that is left alone becomes
// U+FFFD, as does a lone low surrogate.
class Utf8StdoutBuf : public std::wstreambuf {
 protected:
  int_type overflow(int_type unit) override {
    if (traits_type::eq_int_type(unit, traits_type::eof())) return traits_type::not_eof(unit);
    put(static_cast<unsigned>(traits_type::to_char_type(unit)) & 0xFFFFu);
    return unit;
  }

  std::streamsize xsputn(const wchar_t* units, std::streamsize count) override {
    for (std::streamsize i = 0; i < count; ++i) put(static_cast<unsigned>(units[i]) & 0xFFFFu);
    return count;
  }

  int sync() override {
    std::cout.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    pending_.clear();
    std::cout.flush();
    return std::cout ? 0 : -1;
  }

 private:
  void put(unsigned unit) {
    if (pendingHigh_ != 0) {
      const unsigned high = pendingHigh_;
      pendingHigh_ = 0;
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        emit(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
        return;
      }
      emit(0xFFFD);
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      pendingHigh_ = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      emit(0xFFFD);
    } else {
      emit(unit);
    }
  }

  void emit(unsigned cp) {
    standin::appendUtf8(pending_, cp);
    if (pending_.size() >= 4096) sync();
  }

  unsigned pendingHigh_ = 0;
  std::string pending_;
};

}  // namespace

std::wostream& wideOut() {
  // Never destroyed: lines may still be written while statics are torn down.
  static Utf8StdoutBuf* buffer = new Utf8StdoutBuf;
  static std::wostream* stream = new std::wostream(buffer);
  return *stream;
}

}  // namespace platform
}  // namespace nuxo
