/*
 * Supplies libcurl with wiping memory functions and with callbacks that collect a bounded reply.
 * InitCurlOnce has to run before libcurl is otherwise used, as blocks must be freed by the same
 * set of functions that allocated them. Body bytes pass from OnBody through AppendWiping into a
 * buffer that the reply's destructor wipes.
 */
#include "online/CurlTransfer.h"

#include <malloc.h>
#include <string.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

void WipingFree(void* block)
{
    if (block == nullptr)
        return;
    // The usable size covers the whole block, including a tail left by a shrinking WipingRealloc.
    // explicit_bzero is not optimized away before the free.
    explicit_bzero(block, malloc_usable_size(block));
    free(block);
}

void* WipingRealloc(void* block, size_t size)
{
    if (block == nullptr)
        return malloc(size);
    if (size == 0) {
        WipingFree(block);
        return nullptr;
    }
    const size_t usable = malloc_usable_size(block);
    if (usable >= size)
        return block;
    // The system realloc could move the block and free the old copy unwiped. On failure the old
    // block stays valid, as realloc promises.
    void* grown = malloc(size);
    if (grown == nullptr)
        return nullptr;
    std::memcpy(grown, block, usable);
    WipingFree(block);
    return grown;
}

char* WipingStrdup(const char* text)
{
    const size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(malloc(size));
    if (copy != nullptr)
        std::memcpy(copy, text, size);
    return copy;
}

}  // namespace

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init_mem(CURL_GLOBAL_DEFAULT, malloc, WipingFree, WipingRealloc, WipingStrdup, calloc); });
}

void AppendWiping(std::vector<uint8_t>& buffer, const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    if (buffer.capacity() - buffer.size() < size) {
        std::vector<uint8_t> grown;
        // With capacity 16, size 10 and 10 more bytes this reserves max(32, 20) = 32, so the
        // insert below does not reallocate.
        grown.reserve(std::max(buffer.capacity() * 2, buffer.size() + size));
        grown.assign(buffer.begin(), buffer.end());
        WipeBytes(buffer.data(), buffer.size());
        buffer.swap(grown);
    }
    buffer.insert(buffer.end(), data, data + size);
}

bool CurlHeaderList::Add(const std::string& line)
{
    curl_slist* grown = curl_slist_append(list, line.c_str());
    // The old list is still owned here and is freed by the destructor.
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
    // Subtracting cannot wrap, since the body never grows past maxBody; a body of exactly maxBody
    // passes.
    if (bytes > reply->maxBody - reply->body.size()) {
        reply->tooLarge = true;
        return 0;
    }
    AppendWiping(reply->body, reinterpret_cast<const uint8_t*>(data), bytes);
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
