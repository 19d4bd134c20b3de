// Accelerator tables from the library: the platform's virtual keys mapped to wxWidgets key codes, the
// commands as the event ids.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/accel.h>

#include "platform/ResourceAccelerators.h"

// wxWidgets key code of a virtual-key code; 0 for a key without an equivalent.
int VirtualKeyToWx(uint16_t virtualKey);

std::vector<wxAcceleratorEntry> BuildAcceleratorEntries(const std::vector<AcceleratorEntry>& entries);
// Empty when the library lacks the table or it is damaged.
std::vector<wxAcceleratorEntry> LoadResAcceleratorEntries(uint16_t tableId);
wxAcceleratorTable LoadResAcceleratorTable(uint16_t tableId);
