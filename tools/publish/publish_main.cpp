// publish <product folder> <release root> --folder <name> --version <text> [--no-compress]
//         [--sign-key <key file> [--serial N] [--allow-lower-serial] [--product <id>]]
// publish keygen <key file> | publish pubkey <key file>
// Writes a release of the product for the download server (see release_publisher.h), or makes and
// shows the key that signs releases (see release_signing.h).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "release/release_record.h"
#include "system/product_id.h"
#include "gzip_copy.h"
#include "platform_names.h"
#include "release_publisher.h"
#include "release_signing.h"

namespace {

// Printed after every usage error and on its own for --help; PRODUCT_ID_TEXT is joined in at
// compile time as an adjacent string literal.
constexpr char kUsage[] =
    "usage: publish <product folder> <release root> --folder <name> --version <text> [--no-compress]\n"
    "               [--sign-key <key file> [--serial <number>] [--allow-lower-serial] [--product <id>]]\n"
    "               [--patch-from <release folder>]...\n"
    "       publish keygen <key file>\n"
    "       publish pubkey <key file>\n"
    "  Writes <release root>/<name>/ (the product's files and md5.txt) and then\n"
    "  <release root>/update.ini naming it. The release root is what the download server\n"
    "  serves under /zentrix/update.\n"
    "  Beside each file that gzip shrinks by at least 5 % and 1 KiB it writes <file>.gz for\n"
    "  servers that send compressed copies; --no-compress leaves them out.\n"
    "  With --sign-key the release folder also gets release.txt and its signature release.sig;\n"
    "  --serial sets the release's serial (by default the time in seconds since 1970); it must be\n"
    "  higher than the serial of the release update.ini names, unless --allow-lower-serial.\n"
    "  --product names the product in release.txt (by default this build's, " PRODUCT_ID_TEXT ").\n"
    "  --patch-from (repeatable) names an older release folder: for every file it lists under the\n"
    "  same path with another digest, the release gets a patch (made with xdelta3) when it is\n"
    "  smaller than half of the file compressed, and patches.txt lists the patches. keygen\n"
    "  writes a new ECDSA P-256 private key, readable only by its owner, and prints the public\n"
    "  key (128 hex digits) that installers are built with; pubkey prints it again.\n";

// Status 2 marks a command-line mistake; failures while publishing return 1.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "publish: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

int KeyCommand(const std::string& command, const std::vector<std::filesystem::path>& arguments) {
  // arguments[0] is the command word, so exactly one key file must follow it.
  if (arguments.size() != 2) return Usage(command + " takes one key file");
  std::string publicKey;
  std::string error;
  // keygen makes a new key and returns its public half; pubkey reads the public key of an existing
  // file. Either way it is printed on success.
  const bool done = command == "keygen" ? GenerateSigningKey(arguments[1], publicKey, error)
                                        : ReadPublicKey(arguments[1], publicKey, error);
  if (!done) {
    std::fprintf(stderr, "publish: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", publicKey.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::filesystem::path> arguments = CommandLineArguments(argc, argv);
  // A key command is recognised only as the first argument; anywhere else keygen would count as a
  // positional path.
  if (!arguments.empty() && (arguments[0] == "keygen" || arguments[0] == "pubkey")) {
    return KeyCommand(arguments[0].u8string(), arguments);
  }
  ReleaseRequest request;
  ReleaseSigning signing;
  std::vector<std::filesystem::path> patchFrom;
  std::vector<std::filesystem::path> positional;
  bool haveFolder = false;
  bool haveVersion = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    // Options are compared as UTF-8, while positional arguments keep their full path form.
    const std::string argument = arguments[i].u8string();
    // --help ends the run with status 0 as soon as it is reached, whatever follows it.
    if (argument == "--help" || argument == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--no-compress") {
      request.compress = false;
    } else if (argument == "--folder" || argument == "--version") {
      // i + 1 == size means the option is last and has no value; every option taking a value
      // checks this before ++i.
      if (i + 1 == arguments.size()) return Usage(argument + " needs a value");
      (argument == "--folder" ? request.folder : request.version) = arguments[++i].u8string();
      (argument == "--folder" ? haveFolder : haveVersion) = true;
    } else if (argument == "--patch-from") {
      if (i + 1 == arguments.size()) return Usage(argument + " needs a value");
      // --patch-from may repeat; folders are kept in command-line order.
      patchFrom.push_back(arguments[++i]);
    } else if (argument == "--sign-key") {
      if (i + 1 == arguments.size()) return Usage(argument + " needs a value");
      signing.keyFile = arguments[++i];
    } else if (argument == "--allow-lower-serial") {
      signing.allowLowerSerial = true;
    } else if (argument == "--product") {
      if (i + 1 == arguments.size()) return Usage(argument + " needs a value");
      signing.product = arguments[++i].u8string();
    } else if (argument == "--serial") {
      if (i + 1 == arguments.size()) return Usage(argument + " needs a value");
      // The message states the whole uint64_t range; ParseReleaseSerial decides what is accepted.
      if (!ParseReleaseSerial(arguments[++i].u8string(), signing.serial)) {
        return Usage("--serial must be a whole number from 0 to 18446744073709551615, without leading zeros");
      }
      signing.hasSerial = true;
    } else if (argument.compare(0, 2, "--") == 0) {
      return Usage("unknown option " + argument);
    } else {
      positional.push_back(arguments[i]);
    }
  }
  // Exactly two positional arguments: the product folder, then the release root.
  if (positional.size() != 2) return Usage("expected a product folder and a release root");
  if (!haveFolder || !haveVersion) return Usage("--folder and --version are required");
  // --product and --allow-lower-serial are accepted without --sign-key and then have no effect;
  // only --serial is refused.
  if (signing.hasSerial && signing.keyFile.empty()) return Usage("--serial belongs to a signed release: add --sign-key");
  request.productFolder = positional[0];
  request.releaseRoot = positional[1];

  // Warnings are printed even when publishing failed, before the error.
  const PublishOutcome outcome = PublishRelease(request, signing, patchFrom);
  for (const std::string& warning : outcome.warnings) std::fprintf(stderr, "publish: warning: %s\n", warning.c_str());
  if (!outcome.published) {
    std::fprintf(stderr, "publish: %s\nnothing was published.\n", outcome.error.c_str());
    return 1;
  }
  // Printed only on success, when compression was asked for but this build cannot write .gz
  // copies.
  if (request.compress && !CanWriteGzipCopies()) {
    std::printf("publish: this publisher was built without a compression library, so it wrote no compressed "
                "copies (.gz); servers will send every file as it is\n");
  }
  // compressedCount also counts the .gz copies of md5.txt, of patches and of patches.txt.
  std::printf("published %s files as %s, version %s, with %s compressed copies\n",
              std::to_string(outcome.fileCount).c_str(), (request.releaseRoot / request.folder).u8string().c_str(),
              request.version.c_str(), std::to_string(outcome.compressedCount).c_str());
  // Shown whenever --patch-from was given, even for 0 patches; the bytes are those of the
  // uncompressed patches.
  if (!patchFrom.empty()) {
    std::printf("with %s patches from older releases (%s bytes)\n", std::to_string(outcome.patchCount).c_str(),
                std::to_string(outcome.patchBytes).c_str());
  }
  // The serial written into release.txt: --serial, or the time of publishing.
  if (!signing.keyFile.empty()) std::printf("signed, serial %s\n", std::to_string(outcome.serial).c_str());
  return 0;
}
