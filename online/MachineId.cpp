#include "online/MachineId.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr size_t kMaxValueBytes = 256;  // sysfs values are short; anything longer is cut
constexpr size_t kMaxMachineGuidBytes = 39;

// The file's first bytes with white space trimmed at both ends; empty when it cannot be read. System files
// are read through their links: /etc/machine-id and /sys/class/dmi/id are links on many systems.
std::string ReadValue(const std::string& path, size_t limit)
{
    // Never waits on a pipe or a device a link may point to.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::string();
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return std::string();
    }
    std::string text(limit, '\0');
    size_t got = 0;
    while (got < limit) {
        ssize_t n = read(fd, text.data() + got, limit - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0)
                got = 0;
            break;
        }
        got += static_cast<size_t>(n);
    }
    close(fd);
    text.resize(got);
    const char* space = " \t\r\n";
    size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool GetMachineId(std::string& id)
{
    return GetMachineId(id, "/sys/class/dmi/id", "/etc/machine-id");
}

bool GetMachineId(std::string& id, const std::string& dmiFolder, const std::string& machineIdFile)
{
    id.clear();
    // Only what every user can read: the serials and the product UUID are root's alone, and an identifier that
    // changed with the user would keep the others out of an archive bound to it.
    if (IsFolder(dmiFolder)) {
        auto dmi = [&](const char* name) { return ReadValue(dmiFolder + "/" + name, kMaxValueBytes); };
        // Manufacturer, Product, Model, Version, PartNumber, SerialNumber, SKU: no model, part number or
        // readable serial here, and the SKU is left out as the product's, not the board's.
        id = dmi("board_vendor") + "-" + dmi("board_name") + "--" + dmi("board_version") + "----";
    }
    id += ReadValue(machineIdFile, kMaxMachineGuidBytes);
    if (id.find_first_not_of('-') == std::string::npos) {
        id.clear();
        return false;
    }
    return true;
}
