/*
 * Makes short-lived P-256 certificates with OpenSSL and writes them and their keys as PEM files.
 * An identity made without an issuer is a self-signed authority, which can then be passed as the
 * issuer of others.
 */
#include "masterserver/modules/testing/test_certificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace Vessik::MasterServer::Testing {
namespace {

// The context gives OpenSSL both certificates, since values such as "hash" and "keyid" are
// computed from them. X509_add_ext stores a copy, so the extension made here is freed.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension) throw std::runtime_error(std::string("a test certificate extension failed: ") + value);
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// The callback returns 1 on success, as the PEM functions do. The file is closed before a failure
// is thrown.
template <typename Write>
void WritePem(const std::filesystem::path& file, Write write) {
  FILE* out = std::fopen(file.c_str(), "w");
  if (!out) throw std::runtime_error("cannot write " + file.string());
  const bool written = write(out) == 1;
  std::fclose(out);
  if (!written) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

// The clientToo flag matters only when there is an issuer. An issuer needs a subject key
// identifier, which the authority branch adds, for "keyid" to resolve.
TestIdentity MakeTestIdentity(const std::string& commonName, const TestIdentity* issuer, bool clientToo) {
  static long serial = 1;
  TestIdentity id{std::shared_ptr<EVP_PKEY>(EVP_EC_gen("P-256"), EVP_PKEY_free),
                  std::shared_ptr<X509>(X509_new(), X509_free)};
  X509* cert = id.cert.get();
  // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
  // Valid from an hour ago, which tolerates small clock differences, until a day from now.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, id.key.get());
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  // A self-signed certificate is its own issuer, so its subject name and public key have to be set
  // before this point.
  X509* issuerCert = issuer ? issuer->cert.get() : cert;
  X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));
  if (issuer) {
    AddExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert, issuerCert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    AddExtension(cert, issuerCert, NID_ext_key_usage, clientToo ? "serverAuth,clientAuth" : "serverAuth");
    AddExtension(cert, issuerCert, NID_authority_key_identifier, "keyid");
  } else {
    AddExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(cert, issuerCert, NID_subject_key_identifier, "hash");
  }
  // Signing comes last because the signature covers all the fields and extensions set above.
  X509_sign(cert, issuer ? issuer->key.get() : id.key.get(), EVP_sha256());
  return id;
}

void WriteCertificatePem(const TestIdentity& identity, const std::filesystem::path& file) {
  WritePem(file, [&](FILE* out) { return PEM_write_X509(out, identity.cert.get()); });
}

void WritePrivateKeyPem(const TestIdentity& identity, const std::filesystem::path& file) {
  // With no cipher given, the key is written unencrypted and loads without a passphrase.
  WritePem(file, [&](FILE* out) {
    return PEM_write_PrivateKey(out, identity.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
}

}  // namespace Vessik::MasterServer::Testing
