#pragma once
// Decoding through a library that may crash or hang on hostile input, in a child process: a crash or a hang
// becomes an error of the decode, and the program goes on.
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "imaging/PictureCodec.h"

using IsolatedDecoder = bool (*)(const uint8_t* data, size_t size, CPicture& picture, const DecodeOptions& options,
                                 PictureSize* storedSize);

// Runs `decoder` in a forked child and takes its picture (pixels of 8, 24 or 32 bpp with the palette), its stored
// size or its error back through a pipe. A child that crashes, ends without an answer or runs past `limit` fails
// the decode with "<name>: ..." and is killed. The child runs only the decoder and leaves with _exit.
bool DecodeInChild(const char* name, IsolatedDecoder decoder, const uint8_t* data, size_t size, CPicture& picture,
                   const DecodeOptions& options, PictureSize* storedSize, std::chrono::seconds limit);
