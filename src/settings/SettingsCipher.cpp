/*
 * Encrypts and decrypts settings files in a fixed Blowfish CBC format and makes the password
 * verifier. The password's SHA-1 digest, padded to 32 bytes with 0xFF, is the Blowfish key and
 * also the plaintext of the check block. An encrypted file is those 32 bytes encrypted from the
 * start vector, followed by the source encrypted chunk by chunk. Cipher carries its chain across
 * calls, so each instance must see its data in order and in one direction, and CheckBlock resets
 * the chain after itself.
 */
#include "settings/SettingsCipher.h"

#include <fcntl.h>
#include <nettle/base64.h>
#include <nettle/blowfish.h>
#include <nettle/md5.h>
#include <nettle/memops.h>
#include <nettle/sha1.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "settings/SafeFiles.h"

namespace SettingsCipher {

namespace {

constexpr std::size_t kBlock = BLOWFISH_BLOCK_SIZE;
constexpr std::size_t kKeyBlock = 32;
constexpr std::size_t kChunk = 8192;

using Block = std::array<std::uint8_t, kBlock>;

// Blowfish in CBC with the format's conventions: the vector is E(0), full
// blocks chain as usual, and a final partial block is combined with E(chain).
class Cipher {
 public:
  explicit Cipher(const std::string& password) {
    std::array<std::uint8_t, kKeyBlock> key;
    key.fill(0xFF);
    sha1_ctx sha;
    sha1_init(&sha);
    sha1_update(&sha, password.size(), reinterpret_cast<const std::uint8_t*>(password.data()));
    sha1_digest(&sha, SHA1_DIGEST_SIZE, key.data());
    // The return value only reports a weak key; the schedule is complete
    // either way and gives the standard Blowfish result.
    (void)blowfish_set_key(&Context, key.size(), key.data());
    KeyBlock = key;
    Vector.fill(0);
    // The vector is the encryption of eight zero bytes under this key, so it depends only on the
    // password.
    blowfish_encrypt(&Context, kBlock, Vector.data(), Vector.data());
    Reset();
    nettle_memxor(key.data(), key.data(), key.size());  // leave no copy of the key on the stack
  }
  ~Cipher() {
    std::memset(&Context, 0, sizeof Context);
    KeyBlock.fill(0);
    Chain.fill(0);
    Vector.fill(0);
  }
  Cipher(const Cipher&) = delete;
  Cipher& operator=(const Cipher&) = delete;

  void Reset() { Chain = Vector; }

  // Four full blocks from the vector; the reset lets the file body start from the vector again, as
  // the check block did.
  std::array<std::uint8_t, kKeyBlock> CheckBlock() {
    std::array<std::uint8_t, kKeyBlock> block = KeyBlock;
    Encrypt(block.data(), block.size());
    Reset();
    return block;
  }

  void Encrypt(std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    // Only the final call may end in a partial block, because StreamTail moves the chain on and
    // later blocks would chain on the wrong value.
    for (; at + kBlock <= size; at += kBlock) {
      for (std::size_t i = 0; i < kBlock; ++i) data[at + i] ^= Chain[i];
      blowfish_encrypt(&Context, kBlock, data + at, data + at);
      std::memcpy(Chain.data(), data + at, kBlock);
    }
    StreamTail(data + at, size - at);
  }

  void Decrypt(std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    for (; at + kBlock <= size; at += kBlock) {
      // The ciphertext is saved before decrypting in place because the next block chains on it.
      Block cipherText;
      std::memcpy(cipherText.data(), data + at, kBlock);
      blowfish_decrypt(&Context, kBlock, data + at, data + at);
      for (std::size_t i = 0; i < kBlock; ++i) data[at + i] ^= Chain[i];
      Chain = cipherText;
    }
    StreamTail(data + at, size - at);
  }

 private:
  // The same in both directions: the chain becomes E(chain) and the bytes
  // are combined with it.
  void StreamTail(std::uint8_t* data, std::size_t size) {
    // Example: 13 bytes are one CBC block plus 5 bytes combined with the first 5 bytes of
    // E(chain); the output stays 13 bytes, with no padding.
    if (size == 0) return;
    blowfish_encrypt(&Context, kBlock, Chain.data(), Chain.data());
    for (std::size_t i = 0; i < size; ++i) data[i] ^= Chain[i];
  }

  blowfish_ctx Context{};
  std::array<std::uint8_t, kKeyBlock> KeyBlock{};
  Block Vector{};
  Block Chain{};
};

class Fd {
 public:
  explicit Fd(int fd) : Value(fd) {}
  ~Fd() {
    if (Value >= 0) ::close(Value);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return Value; }
  bool Valid() const { return Value >= 0; }

 private:
  int Value;
};

// Reads until the buffer is full or the file ends; -1 on an error.
ssize_t ReadFully(int fd, std::uint8_t* buffer, std::size_t size) {
  // A short count comes only from end of file: asking 8 bytes of a 5-byte file gives 5.
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, buffer + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}


// The destination of either direction holds settings in the clear at one
// end or the other: it is readable by its owner only.
int CreateDestination(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

template <typename Transform>
bool CopyChunks(int from, int to, Transform transform) {
  // 8192 is a multiple of 8, so only the last chunk can hold a partial block.
  std::vector<std::uint8_t> chunk(kChunk);
  for (;;) {
    const ssize_t got = ReadFully(from, chunk.data(), kChunk);
    if (got < 0) return false;
    transform(chunk.data(), static_cast<std::size_t>(got));
    if (!SafeFiles::WriteAll(to, chunk.data(), static_cast<std::size_t>(got))) return false;
    // A short chunk means end of file; a source of exactly 8192 bytes takes a second, empty read
    // that transforms and writes nothing.
    if (static_cast<std::size_t>(got) < kChunk) break;
  }
  std::fill(chunk.begin(), chunk.end(), 0);
  return true;
}

}  // namespace

bool EncryptSettingsFile(const std::string& source, const std::string& dest, const std::string& password) {
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.Valid()) return false;
  Fd out(CreateDestination(dest));
  if (!out.Valid()) return false;
  Cipher cipher(password);
  const auto check = cipher.CheckBlock();
  // The check block precedes all body data, matching what DecryptSettingsFile reads first.
  if (!SafeFiles::WriteAll(out.Get(), check.data(), check.size())) return false;
  return CopyChunks(in.Get(), out.Get(), [&](std::uint8_t* data, std::size_t size) { cipher.Encrypt(data, size); });
}

bool DecryptSettingsFile(const std::string& source, const std::string& dest, const std::string& password) {
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.Valid()) return false;
  Fd out(CreateDestination(dest));
  if (!out.Valid()) return false;
  Cipher cipher(password);
  const auto expected = cipher.CheckBlock();
  std::array<std::uint8_t, kKeyBlock> found{};
  // A file shorter than its check block cannot be one of ours.
  if (ReadFully(in.Get(), found.data(), found.size()) != static_cast<ssize_t>(found.size())) return false;
  if (found != expected) return false;
  return CopyChunks(in.Get(), out.Get(), [&](std::uint8_t* data, std::size_t size) { cipher.Decrypt(data, size); });
}

std::string MakePasswordVerifier(const std::string& password) {
  // 32 bytes, the 16-byte MD5 digest followed by 16 bytes of 0xFF, encoded whole in base64, so the
  // same password always gives the same text.
  std::array<std::uint8_t, 32> buffer;
  buffer.fill(0xFF);
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, password.size(), reinterpret_cast<const std::uint8_t*>(password.data()));
  md5_digest(&md5, MD5_DIGEST_SIZE, buffer.data());
  std::string encoded(BASE64_ENCODE_RAW_LENGTH(buffer.size()), '\0');
  base64_encode_raw(encoded.data(), buffer.size(), buffer.data());
  return encoded;
}

void ShredFile(const std::string& path, int passes) {
  struct stat info {};
  const off_t size = ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
  if (size > 0) {
    // Each pass is two writes of alternating patterns; a negative count means one pass, and zero
    // means no writes, only the unlink. With passes 1: 0x3E first, then 0xC1 last.
    const int total = passes < 0 ? 2 : passes * 2;
    Fd file(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (file.Valid()) {
      std::vector<std::uint8_t> buffer(4096);
      for (int pass = total; pass >= 1; --pass) {
        std::fill(buffer.begin(), buffer.end(), (pass % 2) ? 0xC1 : 0x3E);
        // Each write starts over from the start and covers the size taken before opening.
        if (::lseek(file.Get(), 0, SEEK_SET) != 0) break;
        off_t left = size;
        while (left > 0) {
          const std::size_t piece = static_cast<std::size_t>(std::min<off_t>(left, 4096));
          if (!SafeFiles::WriteAll(file.Get(), buffer.data(), piece)) break;
          left -= static_cast<off_t>(piece);
        }
        ::fsync(file.Get());
      }
    }
  }
  ::unlink(path.c_str());
}

}  // namespace SettingsCipher
