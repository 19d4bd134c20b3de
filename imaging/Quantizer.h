#pragma once
// Octree colour quantizer: every pixel colour goes into a tree of depth `colorBits`; whenever the tree holds
// more leaves than allowed, the most recently created inner node of the deepest level is folded into a leaf.
// Without folding the leaf count is the number of distinct colours. The palette order is the tree order, so
// results can be checked entry by entry.
#include <cstdint>

#include "imaging/Picture.h"

class CQuantizer {
 public:
  // `colors` entries wanted (the tree keeps at least 16 leaves), leaves at depth `colorBits` (1..8).
  CQuantizer(uint32_t colors, uint32_t colorBits);
  ~CQuantizer();
  CQuantizer(const CQuantizer&) = delete;
  CQuantizer& operator=(const CQuantizer&) = delete;

  // Inserts every pixel, rows in the order of a bottom-up bitmap (the bottom row first), each left to right.
  // Indexed pixels take their palette entry (alpha included); 24 and 32 bpp pixels count with alpha 0.
  // False, nothing done, for any other depth.
  bool ProcessImage(const CPicture& picture);
  // Writes min(output colours, leaf count) entries.
  void SetColorTable(RgbQuad* table) const;
  uint32_t GetLeafCount() const { return m_leafCount; }

 private:
  struct Node;
  void AddColor(Node*& slot, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, uint32_t level);
  void ReduceTree();
  void GetPaletteColors(const Node* node, RgbQuad* table, uint32_t& index, uint64_t* counts) const;
  static void DeleteTree(Node*& node);

  Node* m_tree = nullptr;
  uint32_t m_leafCount = 0;
  Node* m_reducible[9] = {};
  uint32_t m_maxColors;
  uint32_t m_outputColors;
  uint32_t m_colorBits;
  // The leaf the previous pixel ended in, while no fold has happened since (runs of one colour are common).
  Node* m_lastLeaf = nullptr;
  uint32_t m_lastColor = 0;
};
