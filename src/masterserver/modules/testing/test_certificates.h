#pragma once
// Certificates made at run time for tests of TLS links: an authority, and identities it
// signs for 127.0.0.1 and localhost. Nothing of them is ever kept in the source tree.

#include <filesystem>
#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace Vessik::MasterServer::Testing {

struct TestIdentity {
  std::shared_ptr<EVP_PKEY> key;
  std::shared_ptr<X509> cert;
};

// An authority when `issuer` is null, else a certificate for 127.0.0.1 and localhost signed
// by it, good for servers and (with `clientToo`) for clients as well.
TestIdentity MakeTestIdentity(const std::string& commonName, const TestIdentity* issuer, bool clientToo = false);

// PEM files; throw std::runtime_error when they cannot be written.
void WriteCertificatePem(const TestIdentity& identity, const std::filesystem::path& file);
void WritePrivateKeyPem(const TestIdentity& identity, const std::filesystem::path& file);

}  // namespace Vessik::MasterServer::Testing
