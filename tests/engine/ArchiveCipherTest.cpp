/*
 * Checks the archive's cipher against published vectors, direct Crypto++ calls and recorded
 * digests, because data already stored must stay readable. Small helpers turn hex and strings into
 * bytes, and most tests set the mode, key and iv of an ArchiveCipher before calling it with a
 * sector number. For XTS the key and iv first go through the key derivation, and the sector
 * becomes the tweak. Later tests cover enciphering prefixes and deciphering parts of a sector,
 * which must agree with the whole-sector result. Password normalisation and the digest and
 * derivation functions have vectors of their own.
 */
#include "engine/volume/ArchiveCipher.h"
#include "engine/volume/PasswordNormalize.h"
#include "engine/volume/libaesxts/cryptaesxts.h"

#include <crypto++/blowfish.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Takes two digits per byte, so "4EF9" gives the bytes 4E and F9. A single digit left at the end
// is dropped, and std::stoi throws on text that is not hex.
std::string Hex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The length is passed explicitly so that zero bytes inside cipher data do not end the string.
std::string Str(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// Only a view into the string, which must outlive the use of the pointer.
const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Enciphers exactly one 8-byte block with the key as given: no padding, cutting or sign extension,
// and no swapping of bytes.
std::string ReferenceBlowfish(const std::string& key, const std::string& block) {
  CryptoPP::Blowfish::Encryption bf(U8(key), key.size());
  std::string out(8, '\0');
  bf.ProcessBlock(U8(block), reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

// A reference block as the archive's Blowfish lays it out: each 32-bit half byte-swapped.
std::string Swapped(std::string block) {
  // Bytes 01234567 become 32107654, so a second call restores the block. The length must be a
  // multiple of 4, since i + 3 is read in each step.
  for (size_t i = 0; i < block.size(); i += 4) std::swap(block[i], block[i + 3]), std::swap(block[i + 1], block[i + 2]);
  return block;
}

// Returns the full padded result, whose length comes from ResultLength and can exceed that of the
// data. A failed call gives an empty string, which then differs from the expected block.
std::string Blowfish64(const std::string& key, const std::string& data) {
  ArchiveCipher c;
  c.mode = kCipherBlowfish64;
  c.key = key;
  CipherBuffer out = c.Encrypt(U8(data), data.size(), 0);
  return out ? Str(out.get(), c.ResultLength(data.size())) : std::string();
}

// A cluster's worth of bytes no cipher mistake could reproduce, the same for the same seed.
std::vector<uint8_t> RandomCluster(uint32_t seed) {
  // The standard fixes the output of this generator for a given seed, so a failure can be repeated
  // on another platform.
  std::mt19937 rng(seed);
  std::vector<uint8_t> data(16384);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  return data;
}

}  // namespace

TEST(ArchiveCipher, DispatchAndEmptyKey) {
  const std::string data(256, 'x');
  // No key is set, so each of these modes hands the data back unchanged, in sector 0 too. An empty
  // input still gives no buffer.
  for (int32_t mode : {0, 1, 2, 3, 7}) {
    ArchiveCipher c;
    c.mode = mode;
    for (uint32_t sector : {0u, 5u}) {
      CipherBuffer out = c.Encrypt(U8(data), data.size(), sector);
      ASSERT_TRUE(out);
      EXPECT_EQ(Str(out.get(), data.size()), data);
    }
    EXPECT_FALSE(c.Encrypt(U8(data), 0, 5));
  }
  ArchiveCipher xts;
  xts.mode = kCipherAes256Xts;
  xts.key = "secret";
  xts.iv = std::string(16, '\x07');
  // Once there is a key, XTS refuses sector 0, while the same data in sector 2 goes through and
  // comes back.
  EXPECT_FALSE(xts.Encrypt(U8(data), data.size(), 0));
  CipherBuffer enc = xts.Encrypt(U8(data), data.size(), 2);
  ASSERT_TRUE(enc);
  CipherBuffer dec = xts.Decrypt(enc.get(), data.size(), 2);
  EXPECT_EQ(Str(dec.get(), data.size()), data);
  // Mode 0 passed data through above when the key was empty. With a key it fails, so an
  // unsupported mode cannot silently leave data in plain form.
  for (int32_t mode : {0, 9}) {
    xts.mode = mode;
    EXPECT_FALSE(xts.Encrypt(U8(data), data.size(), 2));
  }
}

TEST(ArchiveCipher, CfbSegmentsRestartAtTheIv) {
  // NIST SP 800-38A F.3.13, CFB128-AES256
  const std::string key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const std::string iv = Hex("000102030405060708090a0b0c0d0e0f");
  const std::string plain = Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                                "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
  const std::string cipher = Hex("dc7e84bfda79164b7ecd8486985d386039ffed143b28b1c832113c6331e5407b"
                                 "df10132415e54b92a13ed0a8267ae2f975a385741ab9cef82031623d55b1e471");
  ArchiveCipher c;
  c.mode = kCipherAes256Cfb;
  c.key = key + "ignored!";  // only the first 32 bytes count
  c.iv = iv;
  // Enciphered as sector 9 and deciphered below as sector 0: in this mode the sector number has no
  // influence.
  CipherBuffer out = c.Encrypt(U8(plain), plain.size(), 9);
  ASSERT_TRUE(out);
  EXPECT_EQ(Str(out.get(), plain.size()), cipher);
  // The 64 bytes of input yield a full segment of 4096, and the 4032 bytes behind the cipher text
  // are plain zeros.
  EXPECT_EQ(Str(out.get() + plain.size(), 4096 - plain.size()), std::string(4096 - plain.size(), '\0'));
  CipherBuffer back = c.Decrypt(U8(cipher), cipher.size(), 0);
  EXPECT_EQ(Str(back.get(), plain.size()), plain);

  // Two identical segments give identical output; 256 bytes give 4096.
  std::string two(8192, '\0');
  // The remainder is taken before the multiplication, so both halves of 4096 bytes hold the same
  // pattern.
  for (size_t i = 0; i < two.size(); ++i) two[i] = static_cast<char>(i % 4096 * 7);
  out = c.Encrypt(U8(two), two.size(), 1);
  // Chaining across the boundary would make the second half differ; equality shows that each
  // segment starts from the iv again.
  EXPECT_EQ(std::memcmp(out.get(), out.get() + 4096, 4096), 0);
  EXPECT_EQ(c.ResultLength(256), 4096u);
  EXPECT_EQ(c.ResultLength(4097), 8192u);

  // A short key is zero-padded.
  ArchiveCipher shortKey, padded;
  shortKey.mode = padded.mode = kCipherAes256Cfb;
  shortKey.key = "12345";
  padded.key = std::string("12345") + std::string(27, '\0');
  // The temporary buffers live until the end of the full expression, long enough for Str to copy
  // them. 5 key bytes and 27 zeros make the 32 of AES-256.
  EXPECT_EQ(Str(shortKey.Encrypt(U8(plain), 64, 0).get(), 64), Str(padded.Encrypt(U8(plain), 64, 0).get(), 64));
}

TEST(ArchiveCipher, BlowfishSchedule) {
  struct Vector { const char* key; const char* plain; const char* cipher; };
  // Reference vectors (keys of bytes below 0x80, and all 0xFF, where sign extension changes nothing).
  const Vector vectors[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
  };
  for (const auto& v : vectors) {
    // Tests the reference itself first, so a wrong vector or helper is told apart from a fault in
    // the archive's cipher.
    EXPECT_EQ(ReferenceBlowfish(Hex(v.key), Hex(v.plain)), Hex(v.cipher)) << v.key;
    EXPECT_EQ(Blowfish64(Hex(v.key), Swapped(Hex(v.plain))), Swapped(Hex(v.cipher))) << v.key;
  }
  // A printable key against the reference.
  const std::string block = "Blocks!!";
  EXPECT_EQ(Blowfish64("Pa55word", Swapped(block)), Swapped(ReferenceBlowfish("Pa55word", block)));
  // 0x80 at the end of a key word sets the 24 bits above it in the schedule word: FFFFFF80, not 00000080.
  const std::string signedKey = Hex("0000008000000041");
  // The first key word is 00000080 and its last byte counts as negative, which fills the bits
  // above it. The second ends in 41, below 80, and stays as it is. The key thus acts like FFFFFF80
  // 00000041.
  EXPECT_EQ(Blowfish64(signedKey, Swapped(block)), Swapped(ReferenceBlowfish(Hex("FFFFFF8000000041"), block)));
  // Pins the difference from standard Blowfish: without the sign extension, blocks enciphered
  // under such keys would no longer decipher.
  EXPECT_NE(Blowfish64(signedKey, Swapped(block)), Swapped(ReferenceBlowfish(signedKey, block)));
  // Keys are cut to 8 bytes or zero-padded; 10 bytes give 16.
  EXPECT_EQ(Blowfish64("Pa55word-and-more", block), Blowfish64("Pa55word", block));
  // The length is given because the zeros would otherwise end the literal after "ab".
  EXPECT_EQ(Blowfish64("ab", block), Blowfish64(std::string("ab\0\0\0\0\0\0", 8), block));
  ArchiveCipher c;
  c.mode = kCipherBlowfish64;
  c.key = "Pa55word";
  const std::string ten = "0123456789";
  CipherBuffer out = c.Encrypt(U8(ten), ten.size(), 0);
  ASSERT_EQ(c.ResultLength(ten.size()), 16u);
  CipherBuffer back = c.Decrypt(out.get(), 16, 0);
  // The six padding zeros are still there after deciphering, so the true length has to be kept
  // elsewhere.
  EXPECT_EQ(Str(back.get(), 16), ten + std::string(6, '\0'));
}

TEST(ArchiveCipher, XtsAgainstReferenceVectorAndSectorTweak) {
  // IEEE 1619-2007 vector 13 (XTS-AES-256), its tweak bytes given as they stand.
  const std::string key = Hex("2718281828459045235360287471352662497757247093699959574966967627"
                              "3141592653589793238462643383279502884197169399375105820974944592");
  const std::string tweak = Hex("ffffffff000000000000000000000000");
  std::string plain(512, '\0');
  // The cast wraps after 255, so the block holds the bytes 00 to FF twice.
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i);
  const std::string expected = Hex(
      "bf53d2dade78e822a4d949a9bc6766b01b06a8ef70d26748c6a7fc36d80ae4c5520f7c4ab0ac8544424fa405162fef5a"
      "6b7f229498063618d39f0003cb5fb8d1c86b643497da1ff945c8d3bedeca4f479702a7a735f043ddb1d6aaade3c4a0ac"
      "7ca7f3fa5279bef56f82cd7a2f38672e824814e10700300a055e1630b8f1cb0e919f5e942010a416e2bf48cb46993d3c"
      "b6a51c19bacf864785a00bc2ecff15d350875b246ed53e68be6f55bd7e05cfc2b2ed6432198a6444b6d8c247fab941f5"
      "69768b5c429366f1d3f00f0345b96123d56204c01c63b22ce78baf116e525ed90fdea39fa469494d3866c31e05f295ff"
      "21fea8d4e6e13d67e47ce722e9698a1c1048d68ebcde76b86fcf976eab8aa9790268b7068e017a8b9b749409514f1053"
      "027fd16c3786ea1bac5f15cb79711ee2abe82f5cf8b13ae73030ef5b9e4457e75d1304f988d62dd6fc4b94ed38ba831d"
      "a4b7634971b6cd8ec325d9c61c00f1df73627ed3745a5e8489f3a95c69639c32cd6e1d537a85f75cc844726e8a72fc00"
      "77ad22000f1d5078f6b866318c668f1ad03d5a5fced5219f2eabbd0aa5c0f460d183f04404a0d6f469558e81fab24a16"
      "7905ab4c7878502ad3e38fdbe62a41556cec37325759533ce8f25f367c87bb5578d667ae93f9e2fd99bcbc5f2fbba88c"
      "f6516139420fcff3b7361d86322c4bd84c82f335abb152c4a93411373aaa8220");
  // The key is 64 bytes, two AES-256 keys side by side, and the module takes it and the tweak as
  // raw bytes without deriving anything.
  auto enc = XtsEncrypt(U8(plain), plain.size(), key, tweak);
  EXPECT_EQ(Str(enc.get(), plain.size()), expected);
  auto dec = XtsDecrypt(enc.get(), plain.size(), key, tweak);
  EXPECT_EQ(Str(dec.get(), plain.size()), plain);

  // The sector fills the last four of the 16 bytes, highest byte first, behind twelve zeros.
  EXPECT_EQ(XtsTweak(0x01020304), std::string(12, '\0') + "\x01\x02\x03\x04");
  ArchiveCipher c;
  c.mode = kCipherAes256Xts;
  c.key = "password bytes";
  c.iv = Hex("00112233445566778899aabbccddeeff");
  CipherBuffer viaCipher = c.Encrypt(U8(plain), plain.size(), 0x01020304);
  // Rebuilds by hand what the cipher does: the iv goes into the key derivation together with the
  // password, and the tweak comes from the sector alone.
  auto viaModule = XtsEncrypt(U8(plain), plain.size(), DeriveXtsKey(c.key, c.iv), XtsTweak(0x01020304));
  EXPECT_EQ(Str(viaCipher.get(), plain.size()), Str(viaModule.get(), plain.size()));
  // A changed key takes effect on the next call.
  c.key = "other bytes";
  CipherBuffer rekeyed = c.Encrypt(U8(plain), plain.size(), 0x01020304);
  EXPECT_NE(Str(rekeyed.get(), plain.size()), Str(viaCipher.get(), plain.size()));
  c.Wipe();
  EXPECT_TRUE(c.key.empty());
  EXPECT_TRUE(c.iv.empty());
}

// The clusters go through OpenSSL; the Crypto++ module is the reference every stored archive was written with.
TEST(ArchiveCipher, XtsClustersMatchTheReferenceModuleByteForByte) {
  // The seed is fixed, so the keys, ivs and data of a failing round come up again in the next run.
  std::mt19937 rng(34);
  const auto randomBytes = [&](size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
  };
  // The values reach into each of the four sector bytes of the tweak and lie on both sides of the
  // signed 32-bit limit, where a wrong byte order or a signed conversion would show.
  const uint32_t sectors[] = {1, 2, 3, 255, 65536, 0x01020304, 0x7FFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF};
  const size_t lengths[] = {kClusterSize, 16, 512};
  for (int round = 0; round < 6; ++round) {
    ArchiveCipher c;
    c.mode = kCipherAes256Xts;
    // Between 1 and 64 bytes and never empty, as an empty key would pass the data through.
    c.key = randomBytes(1 + rng() % 64);
    c.iv = randomBytes(16);
    const std::string xtsKey = DeriveXtsKey(c.key, c.iv);
    for (uint32_t sector : sectors) {
      for (size_t length : lengths) {
        for (bool zeros : {true, false}) {
          const std::string plain = zeros ? std::string(length, '\0') : randomBytes(length);
          const std::string where = std::to_string(round) + "/" + std::to_string(sector) + "/" +
                                    std::to_string(length) + (zeros ? " zeros" : " random");
          auto reference = XtsEncrypt(U8(plain), length, xtsKey, XtsTweak(sector));
          // Input and output are the same buffer, so the cipher must not read a block again after
          // writing it.
          std::string inPlace = plain;
          ASSERT_TRUE(c.EncryptInto(U8(inPlace), length, sector, reinterpret_cast<uint8_t*>(inPlace.data())))
              << where;
          ASSERT_EQ(inPlace, Str(reference.get(), length)) << where;
          // The two implementations also read each other's output: the cipher deciphers the
          // module's result, and below the module deciphers the cipher's.
          CipherBuffer back = c.Decrypt(reference.get(), length, sector);
          ASSERT_TRUE(back) << where;
          EXPECT_EQ(Str(back.get(), length), plain) << where;
          auto referenceBack = XtsDecrypt(U8(inPlace), length, xtsKey, XtsTweak(sector));
          EXPECT_EQ(Str(referenceBack.get(), length), plain) << where;
        }
      }
    }
    // Sector 0 is the header's and has no XTS; less than one block cannot be enciphered.
    const std::string plain = randomBytes(kClusterSize);
    EXPECT_FALSE(c.Encrypt(U8(plain), plain.size(), 0));
    EXPECT_FALSE(c.Encrypt(U8(plain), 15, 5));
    EXPECT_FALSE(c.Decrypt(U8(plain), 15, 5));
  }
}

// Digests of clusters as the Crypto++ cipher wrote them before the clusters moved to OpenSSL.
TEST(ArchiveCipher, XtsClustersOfEarlierArchivesStillRead) {
  // One expected digest for a cluster of zeros or of the pattern, enciphered at the given sector.
  struct Case { bool zeros; uint32_t sector; const char* md5; };
  const Case cases[] = {
      {false, 1, "89D695B45CB8D3CF5EFCA4568DA70416"},          {false, 2, "99E1245C14C9B738B92D88030ED820E1"},
      {false, 0x12345678, "0E21210111835B1022046FF4DC4AB912"}, {false, 0xFFFFFFFF, "8AF78CCB7BBD9D4CDD4C29A199372016"},
      {true, 1, "E95F1B784376A9F2FB0AA7B7C4DFEB5C"},           {true, 2, "F6E73859B0B086EA4A27D6D3EA1B757F"},
      {true, 0x12345678, "22C395F0609564D7422A1026A9E2CB3C"},  {true, 0xFFFFFFFF, "F19631EB5D2E742743BED9B1A9D5FCB2"},
  };
  ArchiveCipher c;
  c.mode = kCipherAes256Xts;
  c.key = "password bytes";
  c.iv = Hex("00112233445566778899aabbccddeeff");
  for (const Case& k : cases) {
    std::string plain(kClusterSize, '\0');
    if (!k.zeros) {
      // The pattern starts 3, 10, 17 and repeats after 256 bytes.
      for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7 + 3);
    }
    CipherBuffer stored = c.Encrypt(U8(plain), plain.size(), k.sector);
    ASSERT_TRUE(stored);
    // Compares with a fixed digest because a round trip alone would still pass if enciphering and
    // deciphering changed together. The table is in upper case to match Md5Hex.
    EXPECT_EQ(Md5Hex(std::string_view(reinterpret_cast<const char*>(stored.get()), plain.size())), k.md5)
        << k.sector << (k.zeros ? " zeros" : " pattern");
    CipherBuffer back = c.Decrypt(stored.get(), plain.size(), k.sector);
    EXPECT_EQ(Str(back.get(), plain.size()), plain);
  }
}

TEST(ArchiveCipher, XtsArgumentsAreCheckedBothWays) {
  const std::string key(64, 'k'), tweak(16, 't'), data(32, 'd');
  // Both functions share one signature, so a single loop serves them. Each call spoils one
  // argument: a null pointer, no data, half the 64-byte key, and a tweak of 8 bytes instead of 16.
  for (auto* fn : {&XtsEncrypt, &XtsDecrypt}) {
    EXPECT_THROW(fn(nullptr, 32, key, tweak), std::invalid_argument);
    EXPECT_THROW(fn(U8(data), 0, key, tweak), std::invalid_argument);
    EXPECT_THROW(fn(U8(data), 32, std::string(32, 'k'), tweak), std::invalid_argument);
    EXPECT_THROW(fn(U8(data), 32, key, std::string(8, 't')), std::invalid_argument);
  }
}

TEST(ArchiveCipher, HkdfAndMd5Vectors) {
  // RFC 5869 test cases 1 and 3
  EXPECT_EQ(HkdfSha256(std::string(22, '\x0b'), Hex("000102030405060708090a0b0c"), Hex("f0f1f2f3f4f5f6f7f8f9"), 42),
            Hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));
  // Salt and info may both be empty. The 42 bytes asked for are more than one SHA-256 output of
  // 32, so the expansion has to run a second step.
  EXPECT_EQ(HkdfSha256(std::string(22, '\x0b'), "", "", 42),
            Hex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"));
  // The iv serves as the salt, and the label is part of the derivation: another label or length
  // order would give different keys for the same password.
  EXPECT_EQ(DeriveXtsKey("k", "salt"), HkdfSha256("k", "salt", "CFX-AES256-XTS", 64));
  // RFC 1321
  EXPECT_EQ(Md5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
  // Digests come out as 32 upper-case digits.
  EXPECT_EQ(Md5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(Md5Hex("message digest"), "F96B697D7CB7938D525A2F31AAF161D0");
}

TEST(PasswordNormalize, FormKcThenUtf8) {
  EXPECT_EQ(NormalizePassword(u""), "");
  // The full-width letter folds to a plain "A", so the width it was typed in does not matter.
  EXPECT_EQ(NormalizePassword(u"\uFF21"), "A");
  // The letter with a separate accent and the single accented letter give the same two bytes, so a
  // password works however the keyboard composes it.
  EXPECT_EQ(NormalizePassword(u"e\u0301"), "\xC3\xA9");
  EXPECT_EQ(NormalizePassword(u"\u00E9"), "\xC3\xA9");
  EXPECT_EQ(NormalizePassword(u"P\u00E4sswort"), "P\xC3\xA4sswort");
}

// A commit logs only the cipher blocks around a cluster's change, enciphered from the cluster's start: for the
// modes that allow it, each block of a prefix must encipher as it does within the whole cluster, and a changed
// byte must change its own 16 bytes alone.
TEST(ArchiveCipher, BlockwiseModesEncipherPrefixesAndChangesLocally) {
  constexpr size_t kCluster = 16384;
  const std::vector<uint8_t> plain = RandomCluster(5);
  struct Mode {
    int32_t mode;
    std::string key;
  };
  // The last entry has an empty key, so its data is passed through, which must satisfy the same
  // two rules.
  for (const Mode& m : {Mode{kCipherAes256Xts, "xts key"}, Mode{kCipherBlowfish64, "bf key"}, Mode{kCipherAes256Xts, ""}}) {
    SCOPED_TRACE(m.mode);
    ArchiveCipher c;
    c.mode = m.mode;
    c.key = m.key;
    c.iv = std::string(16, '\x3c');
    std::vector<uint8_t> whole(kCluster), part(kCluster), changed(kCluster);
    ASSERT_TRUE(c.EncryptInto(plain.data(), kCluster, 77, whole.data()));
    // The lengths are multiples of 16 and thus whole blocks for both ciphers. Only the first bytes
    // up to that length are compared, since the rest of the part buffer is not written by the
    // call.
    for (size_t length : {size_t{16}, size_t{32}, size_t{4096}, size_t{8208}, kCluster - 16}) {
      ASSERT_TRUE(c.EncryptInto(plain.data(), length, 77, part.data()));
      EXPECT_EQ(std::memcmp(part.data(), whole.data(), length), 0) << length;
    }
    std::vector<uint8_t> edited = plain;
    // Flips one bit of byte 5000, which lies in 16-byte unit 312, bytes 4992 to 5007. The 8-byte
    // Blowfish block from 5000 to 5007 falls inside it.
    edited[5000] ^= 0x40;
    ASSERT_TRUE(c.EncryptInto(edited.data(), kCluster, 77, changed.data()));
    for (size_t i = 0; i < kCluster; ++i) {
      // The unit with the change is left out; the bytes before and after it must match the first
      // result.
      if (i / 16 != 5000 / 16) {
        ASSERT_EQ(changed[i], whole[i]) << i;
      }
    }
  }
}

// A small read deciphers only the units around it: every range must come out as the whole sector's decipher
// has it, from the bytes the part names alone (the rest of the buffer is junk), writing nothing outside it.
TEST(ArchiveCipher, PartsOfASectorDecipherAsTheWholeSector) {
  constexpr size_t kSector = 16384;
  const std::vector<uint8_t> plain = RandomCluster(61);
  // Unit edges, inside one unit, across units, across CFB segments (4096), the first and last bytes.
  const std::pair<uint64_t, uint64_t> ranges[] = {
      {0, 1},       {0, 16},      {0, 1800},    {7, 9},       {8, 16},      {15, 17},     {16, 32},
      {17, 31},     {100, 1900},  {4080, 4096}, {4095, 4097}, {4096, 4112}, {4100, 8200}, {8191, 8193},
      {12000, 16384}, {16383, 16384}, {16368, 16384}, {1, 16383}, {0, 16384}};
  // The unit is the step in which a range is widened: 16 bytes for AES, 8 for Blowfish, and 1 when
  // the key is empty and nothing needs deciphering.
  struct Cipher {
    int32_t mode;
    std::string key;
    uint64_t unit;
  };
  for (const Cipher& m : {Cipher{kCipherAes256Xts, "xts key", 16}, Cipher{kCipherAes256Cfb, "cfb key", 16},
                          Cipher{kCipherBlowfish64, "bf key", 8}, Cipher{kCipherAes256Cfb, "", 1}}) {
    ArchiveCipher c;
    c.mode = m.mode;
    c.key = m.key;
    c.iv = std::string(16, '\x5a');
    for (uint32_t sector : {2u, 77u, 0xFFFFFFFFu}) {
      std::vector<uint8_t> image(kSector);
      ASSERT_TRUE(c.EncryptInto(plain.data(), kSector, sector, image.data()));
      for (const auto& [begin, end] : ranges) {
        SCOPED_TRACE(std::to_string(m.mode) + "/" + std::to_string(m.unit) + " sector " + std::to_string(sector) +
                     " [" + std::to_string(begin) + ", " + std::to_string(end) + ")");
        // The offsets count from the start of the sector. The part may start reading before the
        // first byte it deciphers, as CFB needs the cipher block in front to recover the next one.
        const CipherPart part = c.PartOf(kSector, begin, end);
        ASSERT_LE(part.read, part.from);
        ASSERT_LE(part.from, begin);
        ASSERT_GE(part.to, end);
        ASSERT_LE(part.to, kSector);
        // Rounds down to the unit here and up below: the range 100 to 1900 becomes 96 to 1904 with
        // a unit of 16, and stays as it is with a unit of 1.
        EXPECT_EQ(part.from, begin / m.unit * m.unit);
        EXPECT_EQ(part.to, (end + m.unit - 1) / m.unit * m.unit);
        // The buffer has the size of the sector but receives only the bytes from read to to. Using
        // any others would bring the filler into the result.
        std::vector<uint8_t> buffer(kSector, 0xA5);
        std::memcpy(buffer.data() + part.read, image.data() + part.read, part.to - part.read);
        ASSERT_TRUE(c.DecryptPart(buffer.data(), part, sector));
        EXPECT_EQ(std::memcmp(buffer.data() + begin, plain.data() + begin, end - begin), 0);
        // If the count of filler bytes equals the length of the stretch, nothing was written in
        // front of the part; the next check does the same behind it.
        EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(part.read), 0xA5),
                  static_cast<ptrdiff_t>(part.read));
        EXPECT_EQ(std::count(buffer.begin() + static_cast<ptrdiff_t>(part.to), buffer.end(), 0xA5),
                  static_cast<ptrdiff_t>(kSector - part.to));
      }
    }
  }
  // Modes without units decipher whole sectors, and fail there as they fail whole.
  ArchiveCipher none;
  // The mode keeps its default and only the key is set, so a request for 100 bytes widens to the
  // whole sector and deciphering then fails.
  none.key = "k";
  const CipherPart whole = none.PartOf(kSector, 100, 200);
  EXPECT_EQ(whole.read, 0u);
  EXPECT_EQ(whole.to, kSector);
  std::vector<uint8_t> buffer(kSector);
  EXPECT_FALSE(none.DecryptPart(buffer.data(), whole, 2));
  ArchiveCipher header;
  header.mode = kCipherAes256Xts;
  header.key = "k";
  // PartOf is not told the sector, so it is DecryptPart that has to refuse sector 0, just as
  // whole-sector calls do.
  EXPECT_FALSE(header.DecryptPart(buffer.data(), header.PartOf(kSector, 100, 200), 0));
}
