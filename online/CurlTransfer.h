#pragma once

// What the libcurl clients of the online services share: start-up, header lists and bounded replies.
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Overwrites bytes that may have carried a key before they are freed; nothing to do for an empty buffer.
void WipeBytes(void* data, size_t size);

// Appends to a buffer that may hold keys: when it must grow, the old storage is wiped before it is freed.
void AppendWiping(std::vector<uint8_t>& buffer, const uint8_t* data, size_t size);

// curl_global_init, once per process, before the first handle. libcurl then allocates through functions
// that wipe every block it frees, so the copies it makes of request bodies and replies leave nothing behind.
void InitCurlOnce();

struct CurlHeaderList {
    curl_slist* list = nullptr;
    CurlHeaderList() = default;
    CurlHeaderList(const CurlHeaderList&) = delete;
    CurlHeaderList& operator=(const CurlHeaderList&) = delete;
    ~CurlHeaderList() { curl_slist_free_all(list); }
    bool Add(const std::string& line);
};

// Bounds on the header lines of one exchange (redirects included); a reply beyond them is refused.
inline constexpr size_t kMaxReplyHeaderLines = 100;
inline constexpr size_t kMaxReplyHeaderBytes = 64 * 1024;

// A reply as libcurl hands it over, held within bounds on its header lines and its body: the callbacks
// refuse what goes beyond them, which ends the transfer with CURLE_WRITE_ERROR and sets tooLarge.
struct BoundedReply {
    explicit BoundedReply(size_t maxBodyBytes) : maxBody(maxBodyBytes) {}
    ~BoundedReply();  // a body left here may carry keys
    BoundedReply(const BoundedReply&) = delete;
    BoundedReply& operator=(const BoundedReply&) = delete;

    std::vector<uint8_t> body;
    size_t maxBody;
    size_t headerLines = 0;
    size_t headerBytes = 0;
    bool tooLarge = false;

    // CURLOPT_WRITEFUNCTION and CURLOPT_HEADERFUNCTION, with this object as their data.
    static size_t OnBody(char* data, size_t size, size_t count, void* reply);
    static size_t OnHeader(char* data, size_t size, size_t count, void* reply);
};
