#pragma once
// The animated outline of a selection: 4 white and 4 black pixels along the polygon, shifted by the phase
// (0..7) so that the dashes march as the phase advances.
#include <cstdint>
#include <vector>

#include "pictures/view/PictureViewLayout.h"
#include "pictures/view/ViewCanvas.h"

inline constexpr int kAntsPhases = 8;
inline constexpr int kAntsIntervalMs = 333;

// `points` in client coordinates; each edge runs from one point (included) to the next (excluded), and only
// the pixels inside the canvas are visited, so a long edge off screen costs nothing.
void DrawMarchingAnts(ViewCanvas& canvas, const std::vector<PictureViewLayout::Point>& points, int phase);

// The tracker's frame: a dotted line around `rect` and, with `handles`, the 8 resize squares outside it.
inline constexpr int kTrackerHandle = 7;
void DrawTrackerFrame(ViewCanvas& canvas, const ClientRect& rect, bool handles);
// The handle squares around a rectangle: the corners clockwise from the top-left, then the edge middles
// top, right, bottom, left.
std::vector<ClientRect> TrackerHandles(const ClientRect& rect);
