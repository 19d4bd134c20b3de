// Cipher throughput on 16 KiB clusters, one thread, beside memcpy and bare Crypto++ and OpenSSL XTS loops; the
// engine's XTS also on every core, each thread with its own cipher and buffer, and the engine's batches as its
// cipher workers share them out.
// Usage: cipher_bench [MiB per row, default 512]
#include <crypto++/aes.h>
#include <crypto++/xts.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/volume/ArchiveCipher.h"
#include "engine/volume/ClusterCipherWorkers.h"
#include "engine/volume/libaesxts/cryptaesxts.h"

namespace {

// The single-thread rows and each XTS thread walk a ring of this many clusters: 64 of 16 KiB make
// 1 MiB, so a 512 MiB row passes over the same memory 512 times.
constexpr size_t kClustersInBuffer = 64;

// Returns MiB/s of wall time. `buffer` must hold at least kClustersInBuffer clusters, since the
// offsets handed to `perCluster` run over that whole range.
double Measure(uint64_t totalBytes, const std::function<void(uint8_t*, uint32_t)>& perCluster,
               std::vector<uint8_t>& buffer) {
  const uint64_t clusters = totalBytes / kClusterSize;
  auto start = std::chrono::steady_clock::now();
  for (uint64_t i = 0; i < clusters; ++i) {
    // The offset wraps but the sector number keeps counting: call 64 is back at offset 0 with
    // sector 66, so a cluster is never processed twice under the same number until 32 bits
    // overflow.
    perCluster(buffer.data() + (i % kClustersInBuffer) * kClusterSize, static_cast<uint32_t>(2 + i));
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return static_cast<double>(clusters * kClusterSize) / (1024.0 * 1024.0) / seconds;
}

// MiB/s of `threads` threads, each running its own XTS cipher over its share of `totalBytes`.
double MeasureXtsThreads(uint64_t totalBytes, unsigned threads, bool encrypt) {
  std::vector<std::thread> pool;
  // Rounded down to whole clusters: 1 MiB over 3 threads is 349525 bytes each, which becomes 21
  // clusters or 344064 bytes. The rate is computed from this share, not from `totalBytes`.
  const uint64_t share = totalBytes / threads / kClusterSize * kClusterSize;
  // The clock starts before the threads exist, so starting them, filling their buffers and setting
  // up their ciphers count in the result.
  auto start = std::chrono::steady_clock::now();
  for (unsigned t = 0; t < threads; ++t) {
    // Captured by value because `t` changes while earlier threads are already running.
    pool.emplace_back([share, encrypt, t] {
      ArchiveCipher cipher;
      cipher.mode = kCipherAes256Xts;
      cipher.key = "correct horse battery staple";
      cipher.iv = std::string(16, '\x5A');
      std::vector<uint8_t> buffer(kClustersInBuffer * kClusterSize, static_cast<uint8_t>(t));
      for (uint64_t i = 0; i < share / kClusterSize; ++i) {
        uint8_t* p = buffer.data() + (i % kClustersInBuffer) * kClusterSize;
        const uint32_t sector = static_cast<uint32_t>(2 + i);
        // Source and destination are the same cluster, so the row measures work in place without a
        // second buffer.
        if (encrypt) cipher.EncryptInto(p, kClusterSize, sector, p);
        else cipher.DecryptInto(p, kClusterSize, sector, p);
      }
    });
  }
  // All threads must end before the clock is read, so the slowest one sets the time. A thread
  // still joinable when `pool` is destroyed would terminate the program.
  for (std::thread& th : pool) th.join();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return static_cast<double>(share * threads) / (1024.0 * 1024.0) / seconds;
}

// MiB/s of the engine's batches: 8 MiB at a time shared out among `threads` by the engine's workers.
double MeasureWorkerBatches(uint64_t totalBytes, unsigned threads) {
  constexpr uint32_t kBatch = 512;
  // Made before the clock starts, unlike the threads in MeasureXtsThreads, so constructing the
  // workers is not timed.
  ClusterCipherWorkers workers(threads);
  ArchiveCipher own;
  own.mode = kCipherAes256Xts;
  own.key = "correct horse battery staple";
  own.iv = std::string(16, '\x5A');
  std::vector<uint8_t> buffer(size_t{kBatch} * kClusterSize, 7);
  // At least one batch runs: a total of 1 MiB still processes 8 MiB, and the rate counts those 8
  // MiB.
  const uint64_t batches = std::max<uint64_t>(1, totalBytes / buffer.size());
  auto start = std::chrono::steady_clock::now();
  for (uint64_t b = 0; b < batches; ++b) {
    // The range is half open, and `buffer` is shared without a lock, so the callback may touch
    // only the clusters from `begin` up to `end`. It uses the cipher it is handed, not `own`.
    workers.Run(own, kBatch, [&](ArchiveCipher& c, uint32_t begin, uint32_t end) {
      for (uint32_t k = begin; k < end; ++k) {
        uint8_t* p = buffer.data() + size_t{k} * kClusterSize;
        // Numbers continue across batches: cluster 0 of batch 1 gets sector 2 + 512 = 514.
        c.EncryptInto(p, kClusterSize, static_cast<uint32_t>(2 + b * kBatch + k), p);
      }
      return true;
    });
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return static_cast<double>(batches * buffer.size()) / (1024.0 * 1024.0) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf("usage: cipher_bench [MiB per row]\n"
                "Prints MB/s (MiB/s) of each archive cipher mode on 16 KiB clusters beside memcpy.\n");
    return 0;
  }
  const uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 512;
  // Text that is not a number parses as 0 and falls back to 512 like an explicit 0. The shift
  // turns MiB into bytes.
  const uint64_t total = (mib ? mib : 512) << 20;
  std::vector<uint8_t> buffer(kClustersInBuffer * kClusterSize);
  // A fixed seed gives every run the same starting bytes. Later rows work on whatever the rows
  // before them left in the buffer.
  std::mt19937 rng(42);
  for (auto& b : buffer) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> other(kClusterSize);

  struct Row { std::string name; double mbs; };
  std::vector<Row> rows;
  rows.push_back({"memcpy", Measure(total, [&](uint8_t* p, uint32_t) { std::memcpy(other.data(), p, kClusterSize); }, buffer)});

  const struct { int32_t mode; const char* name; } modes[] = {
      {kCipherAes256Cfb, "AES-256-CFB"}, {kCipherBlowfish64, "Blowfish-64"}, {kCipherAes256Xts, "AES-256-XTS"}};
  for (const auto& m : modes) {
    ArchiveCipher cipher;
    cipher.mode = m.mode;
    cipher.key = "correct horse battery staple";
    cipher.iv = std::string(16, '\x5A');
    rows.push_back({std::string(m.name) + " encrypt", Measure(total, [&](uint8_t* p, uint32_t s) {
                      cipher.EncryptInto(p, kClusterSize, s, p);
                    }, buffer)});
    rows.push_back({std::string(m.name) + " decrypt", Measure(total, [&](uint8_t* p, uint32_t s) {
                      cipher.DecryptInto(p, kClusterSize, s, p);
                    }, buffer)});
    if (m.mode == kCipherAes256Xts) {
      rows.push_back({"AES-256-XTS encrypt (new buffer)", Measure(total, [&](uint8_t* p, uint32_t s) {
                        CipherBuffer out = cipher.Encrypt(p, kClusterSize, s);
                        // Copying 16 bytes back reads the returned buffer and changes the input of
                        // the next pass, at little cost beside the encryption of a whole cluster.
                        std::memcpy(p, out.get(), 16);
                      }, buffer)});
    }
  }

  // The bare library loop: one keyed XTS object, a new tweak per cluster.
  const std::string key = DeriveXtsKey("correct horse battery staple", std::string(16, '\x5A'));
  CryptoPP::XTS_Mode<CryptoPP::AES>::Encryption bare;
  const std::string zero(16, '\0');
  // The zero IV only satisfies the call; Resynchronize replaces it before each cluster while the
  // expanded key stays. Key setup is therefore outside the timed loop, but building the tweak is
  // inside it.
  bare.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size(),
                    reinterpret_cast<const CryptoPP::byte*>(zero.data()), 16);
  rows.push_back({"Crypto++ XTS loop encrypt", Measure(total, [&](uint8_t* p, uint32_t s) {
                    const std::string tweak = XtsTweak(s);
                    bare.Resynchronize(reinterpret_cast<const CryptoPP::byte*>(tweak.data()), 16);
                    bare.ProcessData(p, p, kClusterSize);
                  }, buffer)});

  // The same with OpenSSL's EVP interface directly.
  EVP_CIPHER_CTX* evp = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(evp, EVP_aes_256_xts(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(zero.data()));
  rows.push_back({"OpenSSL EVP XTS loop encrypt", Measure(total, [&](uint8_t* p, uint32_t s) {
                    const std::string tweak = XtsTweak(s);
                    int n = 0;
                    // Null cipher and key arguments keep those set above and change only the IV,
                    // which for XTS is the tweak.
                    EVP_EncryptInit_ex(evp, nullptr, nullptr, nullptr, reinterpret_cast<const unsigned char*>(tweak.data()));
                    // The whole cluster goes through one update, because XTS treats the data of
                    // one call as one unit under the tweak.
                    EVP_EncryptUpdate(evp, p, &n, p, static_cast<int>(kClusterSize));
                  }, buffer)});
  EVP_CIPHER_CTX_free(evp);

  // Printed before the threaded rows start, since `rows` is cleared and used again for them.
  std::printf("%-34s %10s\n", "16 KiB clusters, one thread", "MiB/s");
  for (const auto& r : rows) std::printf("%-34s %10.1f\n", r.name.c_str(), r.mbs);
  // hardware_concurrency may return 0 when the count is unknown; one thread is assumed then.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  rows.clear();
  // With 2 cores only the 2-thread rows run, with 4 the break prevents a repeat, and with 16 both
  // counts run.
  for (unsigned threads : {4u, cores}) {
    if (threads > cores) continue;
    const std::string n = std::to_string(threads) + " threads";
    // The total grows with the thread count, so each thread does as much work as a single-thread
    // row.
    rows.push_back({"AES-256-XTS encrypt, " + n, MeasureXtsThreads(total * threads, threads, true)});
    rows.push_back({"AES-256-XTS decrypt, " + n, MeasureXtsThreads(total * threads, threads, false)});
    if (threads == cores) break;
  }
  // No count is skipped here: 2 cores give rows for 4 and for 2 threads.
  for (unsigned threads : {4u, cores}) {
    rows.push_back({"engine batches encrypt, " + std::to_string(threads) + " threads",
                    MeasureWorkerBatches(total * threads, threads)});
    if (threads == cores) break;
  }
  std::printf("%-34s %10s\n", "16 KiB clusters, several threads", "MiB/s");
  for (const auto& r : rows) std::printf("%-34s %10.1f\n", r.name.c_str(), r.mbs);
  return 0;
}
