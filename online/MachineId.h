#pragma once

#include <string>

// The identifier sent as "mac" when an online-open archive is authenticated: the mainboard's vendor, name,
// model, version, part number, serial and SKU, then the computer's UUID, joined by "-". Linux has no board
// model, part number or SKU of its own; the system's product name, serial and SKU take their places. The
// UUID is the DMI product UUID, or /etc/machine-id where that is unreadable or all zeros. A property that
// cannot be read is an empty part. Without any DMI data the identifier is the UUID part alone.
// False, with `id` empty, when nothing at all could be read.
bool GetMachineId(std::string& id);
bool GetMachineId(std::string& id, const std::string& dmiFolder, const std::string& machineIdFile);
