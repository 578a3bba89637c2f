#include "platform_names.h"

#include <cerrno>
#include <cstdio>

#include <iconv.h>

namespace {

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
    std::string in = input;
    std::string out(input.size() * 4 + 4, '\0');
    char* inPointer = &in[0];
    size_t inLeft = in.size();
    char* outPointer = &out[0];
    size_t outLeft = out.size();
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

std::filesystem::path ServedName(const std::filesystem::path&, const std::string& gbk) { return gbk; }

std::vector<std::filesystem::path> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::filesystem::path>(argv + 1, argv + argc);
}

bool MoveFileOver(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}
