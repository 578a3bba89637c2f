/*
 * POSIX side of the platform layer: names are bytes taken as UTF-8, converted to GBK with iconv
 * and accepted only when converting back gives the same bytes. Case keys come from the C.UTF-8
 * locale's upper-case mapping, arguments are taken as they are, and files are replaced with
 * rename.
 */
#include "platform_names.h"

#include <cerrno>
#include <cstdio>

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

namespace {

// Owns one iconv descriptor for one direction; copying is deleted so the descriptor is closed
// exactly once.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(::iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) ::iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // The whole input converted, or false on any character that cannot be.
  bool Convert(const std::string& input, std::string& output) {
    if (!valid()) return false;
    // iconv takes a non-const input pointer, hence the working copy.
    std::string in = input;
    // Sized so that either direction used here fits in one call; running out of room would also
    // end in false.
    std::string out(input.size() * 4 + 4, '\0');
    char* inPointer = &in[0];
    size_t inLeft = in.size();
    char* outPointer = &out[0];
    size_t outLeft = out.size();
    // Any conversion error, or any input left over, fails the whole text.
    if (::iconv(handle_, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
      return false;
    }
    out.resize(out.size() - outLeft);
    output = out;
    return true;
  }

 private:
  iconv_t handle_;
};

}  // namespace

bool ToGbkName(const std::filesystem::path& name, std::string& gbk) {
  // Linux file names are bytes; they are taken as UTF-8, and must come back unchanged.
  std::string back;
  return Converter("GBK", "UTF-8").Convert(name.native(), gbk) && Converter("UTF-8", "GBK").Convert(gbk, back) &&
         back == name.native();
}

bool Utf8ToGbk(const std::string& utf8, std::string& gbk) {
  std::string back;
  // Empty text gives empty GBK without calling iconv.
  if (utf8.empty()) {
    gbk.clear();
    return true;
  }
  return Converter("GBK", "UTF-8").Convert(utf8, gbk) && Converter("UTF-8", "GBK").Convert(gbk, back) && back == utf8;
}

std::string CaseFoldKey(const std::filesystem::path& relative) {
  // Full Unicode case mapping from the C.UTF-8 locale, without touching the process's locale.
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  const std::string& text = relative.native();
  std::u32string characters;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // Sequence length from the lead byte: below 0x80 one byte, below 0xE0 two, below 0xF0 three,
    // else four; bytes past the end of the text are not read.
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The lead keeps its low 7 - length bits: for C3 A9 (é), 0xC3 & 0x1F = 3, then (3 << 6) | 0x29
    // = U+00E9.
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (size_t k = 1; k < length && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
    characters += c;
    i += length;
  }
  std::string key;
  for (char32_t c : characters) {
    const char32_t upper = utf8 ? static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), utf8))
                                : (c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    // Re-encodes the upper-case code point as UTF-8 so keys compare as bytes; é becomes U+00C9,
    // bytes C3 89.
    if (upper < 0x80) {
      key += static_cast<char>(upper);
    } else if (upper < 0x800) {
      key += static_cast<char>(0xC0 | (upper >> 6));
      key += static_cast<char>(0x80 | (upper & 0x3F));
    } else if (upper < 0x10000) {
      key += static_cast<char>(0xE0 | (upper >> 12));
      key += static_cast<char>(0x80 | ((upper >> 6) & 0x3F));
      key += static_cast<char>(0x80 | (upper & 0x3F));
    } else {
      key += static_cast<char>(0xF0 | (upper >> 18));
      key += static_cast<char>(0x80 | ((upper >> 12) & 0x3F));
      key += static_cast<char>(0x80 | ((upper >> 6) & 0x3F));
      key += static_cast<char>(0x80 | (upper & 0x3F));
    }
  }
  return key;
}

std::filesystem::path ServedName(const std::filesystem::path&, const std::string& gbk) { return gbk; }

std::vector<std::filesystem::path> CommandLineArguments(int argc, char** argv) {
  // argv + 1 skips the program name; the bytes become paths unchanged.
  return std::vector<std::filesystem::path>(argv + 1, argv + argc);
}

bool MoveFileOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  // On POSIX, rename replaces an existing `to` in one step.
  return std::rename(from.c_str(), to.c_str()) == 0;
}
