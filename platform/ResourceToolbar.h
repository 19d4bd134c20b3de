// Toolbar layouts (type 241): version, button size and the command of each button, 0 for a separator.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ToolbarLayout {
    uint16_t version = 0;
    uint16_t buttonWidth = 0;
    uint16_t buttonHeight = 0;
    std::vector<uint16_t> commands;
};

bool ParseToolbarLayout(std::span<const uint8_t> data, ToolbarLayout& layout, std::string& error);
