/*
 * Reduces the colours of a picture to a palette by collecting pixels in an octree. ProcessImage
 * sends each pixel to AddColor, which sums it into a leaf, and calls ReduceTree while there are
 * too many leaves; SetColorTable then averages the leaves into palette entries. The tree owns its
 * nodes, while m_reducible and m_lastLeaf merely point into it and must be kept in step when nodes
 * are deleted. A second ProcessImage call adds to the same tree.
 */
#include "imaging/Quantizer.h"

#include <algorithm>

// The sums and count of an inner node stay 0 until ReduceTree folds its children into it.
// nextReducible chains the inner nodes of one level.
struct CQuantizer::Node {
  bool leaf = false;
  // 64-bit: a leaf of a large picture collects more than 2^32 / 255 pixels.
  uint64_t pixelCount = 0;
  uint64_t redSum = 0, greenSum = 0, blueSum = 0, alphaSum = 0;
  Node* children[8] = {};
  Node* nextReducible = nullptr;
};

namespace {

uint8_t RoundedAverage(uint64_t sum, uint64_t count) {
  // Rounds to nearest: a sum of 5 over 2 pixels gives 2.5 + 0.5 = 3. The count must not be 0.
  const float value = float(sum) / float(count) + 0.5f;
  return uint8_t(std::min(255.0f, value));
}

}  // namespace

// Depth stops at 8 because each level uses up one bit of the 8-bit channels; at least 1 is needed
// since ReduceTree starts at m_colorBits - 1.
CQuantizer::CQuantizer(uint32_t colors, uint32_t colorBits)
    : m_maxColors(std::max<uint32_t>(colors, 16)),
      m_outputColors(colors),
      m_colorBits(std::clamp<uint32_t>(colorBits, 1, 8)) {}

CQuantizer::~CQuantizer() { DeleteTree(m_tree); }

bool CQuantizer::ProcessImage(const CPicture& picture) {
  const uint32_t bpp = picture.GetBpp();
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  const uint32_t width = picture.GetWidth(), height = picture.GetHeight();
  const std::vector<RgbQuad>& palette = picture.Palette();
  const RgbQuad outside{0, 0, 0, 0};  // an index beyond the palette in use
  auto add = [&](uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    const uint32_t key = uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16 | uint32_t(alpha) << 24;
    // A repeat of the previous colour skips the walk down the tree. The key includes alpha,
    // although alpha does not influence the path.
    if (m_lastLeaf != nullptr && key == m_lastColor) {
      Node* leaf = m_lastLeaf;
      ++leaf->pixelCount;
      leaf->redSum += red;
      leaf->greenSum += green;
      leaf->blueSum += blue;
      leaf->alphaSum += alpha;
    } else {
      m_lastLeaf = nullptr;
      AddColor(m_tree, red, green, blue, alpha, 0);
      m_lastColor = key;
    }
    while (m_leafCount > m_maxColors) ReduceTree();
  };
  // The order affects the result, as it decides which nodes are newest when a fold is due.
  for (uint32_t row = height; row-- > 0;) {
    const uint8_t* in = picture.GetRow(row);
    if (bpp >= 24) {
      const size_t step = bpp / 8;
      for (uint32_t x = 0; x < width; ++x, in += step) add(in[2], in[1], in[0], 0);
    } else {
      for (uint32_t x = 0; x < width; ++x) {
        uint32_t index;
        if (bpp == 8) index = in[x];
        else if (bpp == 4) index = (x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4);
        else index = (in[x >> 3] >> (7 - (x & 7))) & 1;
        const RgbQuad& c = index < palette.size() ? palette[index] : outside;
        add(c.red, c.green, c.blue, c.alpha);
      }
    }
  }
  return true;
}

void CQuantizer::AddColor(Node*& slot, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, uint32_t level) {
  Node** current = &slot;
  for (;; ++level) {
    if (*current == nullptr) {
      Node* node = new Node;
      if (level == m_colorBits) {
        node->leaf = true;
        ++m_leafCount;
      } else {
        // Pushed at the head of its level's list, so ReduceTree takes the newest node first.
        node->nextReducible = m_reducible[level];
        m_reducible[level] = node;
      }
      *current = node;
    }
    Node* node = *current;
    // Tested at every level, because a folded node is a leaf above the full depth and takes in all
    // colours below it.
    if (node->leaf) {
      ++node->pixelCount;
      node->redSum += red;
      node->greenSum += green;
      node->blueSum += blue;
      node->alphaSum += alpha;
      m_lastLeaf = node;
      return;
    }
    const uint32_t shift = 7 - level, mask = 0x80u >> level;
    // One bit of each channel picks the child, from the highest bit down. Red 200, green 100, blue
    // 50 give bits 1, 0, 0 at level 0, child 4, then 1, 1, 0 at level 1, child 6.
    const uint32_t child = ((red & mask) >> shift) * 4 + ((green & mask) >> shift) * 2 + ((blue & mask) >> shift);
    current = &node->children[child];
  }
}

void CQuantizer::ReduceTree() {
  uint32_t level = m_colorBits - 1;
  while (level > 0 && m_reducible[level] == nullptr) --level;
  // No inner node exists on a deeper level, so all children of this one are leaves and their sums
  // are complete.
  Node* node = m_reducible[level];
  if (node == nullptr) return;  // only the root's level is left and it is already folded
  m_reducible[level] = node->nextReducible;
  uint32_t children = 0;
  for (Node*& child : node->children) {
    if (child == nullptr) continue;
    node->redSum += child->redSum;
    node->greenSum += child->greenSum;
    node->blueSum += child->blueSum;
    node->alphaSum += child->alphaSum;
    node->pixelCount += child->pixelCount;
    ++children;
    delete child;
    child = nullptr;
  }
  node->leaf = true;
  // Folding 3 children takes 17 leaves to 15, so the palette can end up smaller than requested. A
  // single child leaves the count as it was, which is why the caller loops.
  m_leafCount = m_leafCount - children + 1;
  // The remembered leaf may be among the children just deleted.
  m_lastLeaf = nullptr;
}

// Visits children 0 to 7 depth first and advances index at each leaf; the table needs room for
// m_leafCount entries.
void CQuantizer::GetPaletteColors(const Node* node, RgbQuad* table, uint32_t& index, uint64_t* counts) const {
  if (node == nullptr) return;
  if (node->leaf) {
    RgbQuad& entry = table[index];
    entry.red = RoundedAverage(node->redSum, node->pixelCount);
    entry.green = RoundedAverage(node->greenSum, node->pixelCount);
    entry.blue = RoundedAverage(node->blueSum, node->pixelCount);
    entry.alpha = RoundedAverage(node->alphaSum, node->pixelCount);
    if (counts != nullptr) counts[index] = node->pixelCount;
    ++index;
    return;
  }
  for (const Node* child : node->children) GetPaletteColors(child, table, index, counts);
}

void CQuantizer::SetColorTable(RgbQuad* table) const {
  uint32_t index = 0;
  // From 16 colours on, the leaf limit equals the number wanted, so the leaves fit the table as
  // they are. Below that up to 16 leaves may have to be merged.
  if (m_outputColors >= 16) {
    GetPaletteColors(m_tree, table, index, nullptr);
    return;
  }
  RgbQuad leaves[17];
  uint64_t counts[17] = {};
  GetPaletteColors(m_tree, leaves, index, counts);
  if (m_leafCount <= m_outputColors) {
    std::copy(leaves, leaves + m_leafCount, table);
    return;
  }
  for (uint32_t c = 0; c < m_outputColors; ++c) {
    // Splits the leaves into runs of neighbours in tree order: 16 leaves for 5 colours give 0..2,
    // 3..5, 6..8, 9..11 and 12..15. Weighting by pixel count makes each entry the mean of its
    // pixels, not of its leaves.
    const uint32_t first = c * m_leafCount / m_outputColors, end = (c + 1) * m_leafCount / m_outputColors;
    uint64_t red = 0, green = 0, blue = 0, alpha = 0, total = 0;
    for (uint32_t i = first; i < end; ++i) {
      red += counts[i] * leaves[i].red;
      green += counts[i] * leaves[i].green;
      blue += counts[i] * leaves[i].blue;
      alpha += counts[i] * leaves[i].alpha;
      total += counts[i];
    }
    if (total == 0) continue;
    table[c] = RgbQuad{RoundedAverage(blue, total), RoundedAverage(green, total), RoundedAverage(red, total),
                       RoundedAverage(alpha, total)};
  }
}

// Children go first, since their parent holds the pointers that own them.
void CQuantizer::DeleteTree(Node*& node) {
  if (node == nullptr) return;
  for (Node*& child : node->children) DeleteTree(child);
  delete node;
  node = nullptr;
}
