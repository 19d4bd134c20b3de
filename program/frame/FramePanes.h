// The main frame's eight docking panes, in the order they are created and docked.
#pragma once

#include <cstdint>

enum class PaneSide { Left, Bottom, Right };

struct FramePaneSpec {
    int id;              // the pane's toggle command
    uint32_t captionId;  // string of its caption
    int width, height;
    PaneSide side;
    uint16_t icon, hiColorIcon;
    int below;  // index of the pane it is docked below, -1 when it is docked to the frame
};

inline constexpr FramePaneSpec kFramePanes[] = {
    {33118, 109, 240, 200, PaneSide::Left, 161, 162, -1},    // folder
    {33119, 404, 240, 200, PaneSide::Bottom, 333, 334, 0},   // deposit
    {33122, 158, 360, 200, PaneSide::Right, 167, 168, -1},   // properties: its five tabs and its values show whole
    {33120, 137, 240, 200, PaneSide::Left, 379, 378, -1},    // tag
    {33121, 103, 240, 200, PaneSide::Bottom, 381, 380, 3},   // tag item
    {33153, 420, 240, 200, PaneSide::Left, 552, 556, -1},    // category
    {33154, 111, 240, 200, PaneSide::Bottom, 554, 553, 5},   // category item
    {33163, 136, 100, 100, PaneSide::Bottom, 561, 562, -1},  // output
};
inline constexpr int kFramePaneCount = int(sizeof kFramePanes / sizeof kFramePanes[0]);

enum FramePane { kPaneFolder, kPaneDeposit, kPaneProperties, kPaneTag, kPaneTagItem, kPaneCategory,
                 kPaneCategoryItem, kPaneOutput };
