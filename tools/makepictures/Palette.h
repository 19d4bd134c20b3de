// The colour tables of palette pictures and the reduction of RGBA art to them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/makepictures/Image.h"

using Palette = std::vector<Rgba>;

// The 16 colours of the standard VGA palette, in the class library's order (7 is light grey, 13 magenta).
const Palette& StandardPalette16();
// 256 colours: the 16 standard ones, a 6 x 6 x 6 colour cube and a grey ramp.
const Palette& Palette256();

// Maps opaque pixels to palette indexes with error diffusion; transparent pixels (alpha 0) get
// transparentIndex. Opaque pixels never take an index listed in reserved.
std::vector<uint8_t> Quantize(const Image& opaqueOrClear, const Palette& palette, uint8_t transparentIndex,
                              const std::vector<uint8_t>& reserved, float diffusion);
// The same without diffusion, each pixel its nearest colour (outline pixels matched darker), for small art
// on few colours, which diffusion would speckle.
std::vector<uint8_t> QuantizeClean(const Image& opaqueOrClear, const Palette& palette, uint8_t transparentIndex,
                                   const std::vector<uint8_t>& reserved);
