#include "online/CurlTransfer.h"

#include <string.h>

#include <mutex>

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool CurlHeaderList::Add(const std::string& line)
{
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (grown == nullptr)
        return false;
    list = grown;
    return true;
}

void WipeBytes(void* data, size_t size)
{
    if (size != 0)
        explicit_bzero(data, size);
}

BoundedReply::~BoundedReply()
{
    WipeBytes(body.data(), body.size());
}

size_t BoundedReply::OnBody(char* data, size_t size, size_t count, void* context)
{
    auto* reply = static_cast<BoundedReply*>(context);
    size_t bytes = size * count;
    if (bytes > reply->maxBody - reply->body.size()) {
        reply->tooLarge = true;
        return 0;
    }
    reply->body.insert(reply->body.end(), data, data + bytes);
    return bytes;
}

size_t BoundedReply::OnHeader(char*, size_t size, size_t count, void* context)
{
    auto* reply = static_cast<BoundedReply*>(context);
    size_t bytes = size * count;
    if (++reply->headerLines > kMaxReplyHeaderLines || bytes > kMaxReplyHeaderBytes - reply->headerBytes) {
        reply->tooLarge = true;
        return 0;
    }
    reply->headerBytes += bytes;
    return bytes;
}
