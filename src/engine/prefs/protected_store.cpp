/*
 * Keeps a small table of string values in memory and mirrors it to one encrypted file. Each public
 * call goes through Secrets(), which loads the key and then the file the first time a world asks,
 * so lookups after that are answered from memory. A change alters the table first, and Write then
 * turns the whole table into JSON, seals it and replaces the file. Failures are logged and not
 * returned, so a caller cannot tell a saved change from one that lasts only for this run.
 */
#include "engine/prefs/protected_store.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/world_local.h"
#include "engine/prefs/files.h"
#include "engine/prefs/prefs_store.h"

namespace engine {
namespace {

// A sealed file is magic, nonce, ciphertext and tag in that order, with no length fields, so Seal
// and Open both depend on these sizes. The fixed parts take 5 + 12 + 16 = 33 bytes; 10 bytes of
// text make a file of 43. Changing any of these constants makes existing files unreadable.
constexpr std::string_view kMagic = "KVPS1";
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

using Key = std::array<unsigned char, kKeySize>;

// The key bytes mean something only while haveKey is true, since a failed read can leave them
// partly filled. The flag loaded records that loading was attempted, not that it worked.
struct ProtectedState {
  bool loaded = false;
  bool haveKey = false;
  std::filesystem::path file;
  Key key{};
  PrefsStore store;
};

WorldLocal<ProtectedState> secretsState;

// Reads errno, so call it straight after the system call that failed, before anything else can
// overwrite it.
std::string Reason(const char* what, const std::filesystem::path& path) {
  return std::string(what) + " '" + path.string() + "': " + std::strerror(errno);
}

// Loops because read may return fewer bytes than asked. End of file before `size` bytes counts as
// failure: a 20-byte key file gives 20, then 0, and is refused.
bool ReadAll(int fd, unsigned char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A short write continues from where it stopped, and a return of 0 is a failure so the loop cannot
// spin. Reaching the disk is left to the caller's fsync.
bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads the key file, or makes it when there is none. O_EXCL keeps two processes from
// each writing a key of their own; the loser reads the winner's.
bool LoadOrCreateKey(const std::filesystem::path& path, Key& key, std::string& error) {
  // A failure here is not checked, because the open calls below then fail and report it.
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // O_NOFOLLOW makes open fail when the last path component is a symbolic link. The checks below
    // use the descriptor, so they describe the very file that is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
      struct stat info {};
      bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
      // A key others could read is no longer private; narrow it rather than give up the
      // entries it protects.
      if (ok && (info.st_mode & 077) != 0) ::fchmod(fd, S_IRUSR | S_IWUSR);
      ok = ok && ReadAll(fd, key.data(), key.size());
      ::close(fd);
      if (!ok) error = "cannot use the key file '" + path.string() + "'";
      return ok;
    }
    // Only a missing file may lead to a new key. Replacing one that exists but cannot be opened
    // would make the entries sealed under it unreadable.
    if (errno != ENOENT) {
      error = Reason("cannot open the key file", path);
      return false;
    }
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
      if (errno == EEXIST) continue;  // someone else made it first: read theirs
      error = Reason("cannot create the key file", path);
      return false;
    }
    bool ok = RAND_bytes(key.data(), static_cast<int>(key.size())) == 1 &&
              WriteAll(fd, key.data(), key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // Remove the incomplete file, or the next run would find it and fail on it instead of making a
    // new key.
    if (!ok) {
      std::filesystem::remove(path, ec);
      error = "cannot write the key file '" + path.string() + "'";
    }
    return ok;
  }
  error = "cannot open the key file '" + path.string() + "'";
  return false;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Encrypts the text and returns the complete file contents, or nothing if any step fails. The
// nonce is drawn anew on each call because GCM loses its protection when one repeats under the
// same key.
std::optional<std::string> Seal(const Key& key, const std::string& plain) {
  std::string out(kMagic);
  std::array<unsigned char, kNonceSize> nonce{};
  if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) return std::nullopt;
  out.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());

  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // GCM ciphertext is as long as its plaintext, so the buffer needs no padding room and the final
  // step has nothing to write.
  std::string cipher(plain.size(), '\0');
  int length = 0;
  std::array<unsigned char, kTagSize> tag{};
  auto* magic = reinterpret_cast<const unsigned char*>(kMagic.data());
  // The order matters: the magic goes in first, with a null output, as data that is authenticated
  // but not encrypted; then the text; and the tag can be fetched only after the final step.
  if (!ctx ||
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &length, magic, static_cast<int>(kMagic.size())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &length,
                        reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), nullptr, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) != 1) {
    return std::nullopt;
  }
  out += cipher;
  out.append(reinterpret_cast<const char*>(tag.data()), tag.size());
  return out;
}

// Reverses Seal. The length check must come first, since the size subtraction below would wrap
// around on shorter input. For 43 bytes the nonce starts at 5, the ciphertext at 17 and the tag at
// 27.
std::optional<std::string> Open(const Key& key, std::string_view sealed) {
  if (sealed.size() < kMagic.size() + kNonceSize + kTagSize ||
      sealed.substr(0, kMagic.size()) != kMagic) {
    return std::nullopt;
  }
  auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
  const unsigned char* nonce = bytes + kMagic.size();
  const unsigned char* cipher = nonce + kNonceSize;
  std::size_t cipherSize = sealed.size() - kMagic.size() - kNonceSize - kTagSize;
  std::array<unsigned char, kTagSize> tag{};
  std::memcpy(tag.data(), cipher + cipherSize, kTagSize);

  CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::string plain(cipherSize, '\0');
  int length = 0;
  // The tag must be set before the final step, which is where it is compared. Until that succeeds
  // the decrypted bytes are unauthenticated, so a failure discards them.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &length, bytes, static_cast<int>(kMagic.size())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, cipher,
                        static_cast<int>(cipherSize)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), nullptr, &length) != 1) {
    return std::nullopt;
  }
  return plain;
}

void Load(ProtectedState& secrets) {
  // Set before anything can fail, so a failed load is logged once and not repeated on each access.
  secrets.loaded = true;
  std::filesystem::path folder(Application::persistentDataPath());
  secrets.file = folder / ProtectedStore::kFileName;

  std::string error;
  secrets.haveKey = LoadOrCreateKey(folder / ProtectedStore::kKeyFileName, secrets.key, error);
  if (!secrets.haveKey) {
    Debug::LogError("ProtectedStore: " + error + "; nothing will be kept");
    return;
  }
  std::error_code ec;
  // Returns quietly only when the file is known to be absent. If the check itself fails, the read
  // below goes ahead and logs the reason.
  if (!std::filesystem::exists(secrets.file, ec) && !ec) return;

  std::string sealed;
  if (!ReadFile(secrets.file, sealed, &error)) {
    Debug::LogWarning("ProtectedStore: " + error + "; starting empty");
    return;
  }
  std::optional<std::string> plain = Open(secrets.key, sealed);
  if (!plain || !secrets.store.FromJson(*plain, &error)) {
    secrets.store.DeleteAll();
    Debug::LogWarning("ProtectedStore: '" + secrets.file.string() +
                      "' cannot be read back; starting empty");
  }
}

// The public methods reach the state through here, so none of them sees a table that has not been
// loaded.
ProtectedState& Secrets() {
  ProtectedState& secrets = secretsState.Get();
  if (!secrets.loaded) Load(secrets);
  return secrets;
}

// Saves the whole table every time, so a change whose save failed still reaches the disk with the
// next save that works.
void Write(const ProtectedState& secrets) {
  if (!secrets.haveKey) {
    Debug::LogError("ProtectedStore: no key; the change is kept for this run only");
    return;
  }
  std::optional<std::string> sealed = Seal(secrets.key, secrets.store.ToJson());
  std::string error;
  if (!sealed) {
    Debug::LogError("ProtectedStore: encryption failed; the change is kept for this run only");
  } else if (!WriteFileAtomic(secrets.file, *sealed, &error)) {
    Debug::LogError("ProtectedStore: save failed: " + error);
  }
}

}  // namespace

std::optional<std::string> ProtectedStore::GetString(std::string_view key) {
  ProtectedState& secrets = Secrets();
  // Tested separately so that a stored empty string is told apart from an absent key.
  if (!secrets.store.HasKey(key)) return std::nullopt;
  return secrets.store.GetString(key);
}

void ProtectedStore::SetString(std::string_view key, std::string_view value) {
  ProtectedState& secrets = Secrets();
  secrets.store.SetString(key, value);
  Write(secrets);
}

bool ProtectedStore::HasKey(std::string_view key) { return Secrets().store.HasKey(key); }

void ProtectedStore::DeleteKey(std::string_view key) {
  ProtectedState& secrets = Secrets();
  // Deleting an absent key changes nothing, so the file is not rewritten.
  if (secrets.store.DeleteKey(key)) Write(secrets);
}

}  // namespace engine
