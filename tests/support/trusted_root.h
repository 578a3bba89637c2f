// A test-time root certificate in the current user's Root store of the Wine prefix, for the life
// of the object: WinINet then trusts the server certificates it signed. Windows asks the user
// before it changes that store; Wine does not, which is why only the tests under Wine use this.
#pragma once

#include <windows.h>
// windows.h first: the CryptoAPI header relies on its types.
#include <wincrypt.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class TrustedRoot {
 public:
  explicit TrustedRoot(const std::string& derPath) {
    std::ifstream in(derPath, std::ios::binary);
    der_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    added_ = !der_.empty() && ::CertAddEncodedCertificateToSystemStoreA(
                                  "Root", reinterpret_cast<const BYTE*>(der_.data()), static_cast<DWORD>(der_.size()));
  }
  ~TrustedRoot() {
    if (!added_) return;
    HCERTSTORE store = ::CertOpenSystemStoreA(0, "Root");
    if (!store) return;
    PCCERT_CONTEXT wanted = ::CertCreateCertificateContext(
        X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der_.data()), static_cast<DWORD>(der_.size()));
    if (wanted) {
      PCCERT_CONTEXT found = ::CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr);
      if (found) ::CertDeleteCertificateFromStore(found);  // frees `found` too
      ::CertFreeCertificateContext(wanted);
    }
    ::CertCloseStore(store, 0);
  }
  TrustedRoot(const TrustedRoot&) = delete;
  TrustedRoot& operator=(const TrustedRoot&) = delete;

  bool added() const { return added_; }

 private:
  std::vector<char> der_;
  bool added_ = false;
};
