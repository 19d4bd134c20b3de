#pragma once
// Decoding a picture deposit that has been read whole: the half of loading a deposit's picture that needs no
// archive.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "imaging/Picture.h"

// The picture of a deposit's bytes, its type taken from the deposit path's extension; null for an empty
// buffer, an extension that names no picture type, or bytes that do not decode.
std::unique_ptr<CPicture> DecodeDepositImage(std::u16string_view depositPath, const uint8_t* data, size_t size);
