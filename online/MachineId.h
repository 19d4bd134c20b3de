#pragma once

#include <string>

// The identifier sent as "mac" when an online-open archive is authenticated, the same for every user of the
// machine: the mainboard's vendor, name and version from DMI and /etc/machine-id, in the eight places of
// manufacturer, product, model, version, part number, serial, SKU and UUID joined by "-" ("V-N--R----M").
// Model, part number, serial and SKU stay empty: Linux has no board model or part number, and the serials and
// the product UUID are readable by root only. Without DMI data the identifier is the machine id alone.
// False, with `id` empty, when nothing at all could be read.
bool GetMachineId(std::string& id);
bool GetMachineId(std::string& id, const std::string& dmiFolder, const std::string& machineIdFile);
