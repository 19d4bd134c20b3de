#include "online/MachineId.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr size_t kMaxValueBytes = 256;  // sysfs values are short; anything longer is cut
constexpr size_t kMaxMachineGuidBytes = 39;
constexpr char kZeroUuid[] = "00000000-0000-0000-0000-000000000000";

// The file's first bytes with white space trimmed at both ends; empty when it cannot be read.
std::string ReadValue(const std::string& path, size_t limit)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::string();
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
    const bool hasDmi = IsFolder(dmiFolder);
    auto dmi = [&](const char* name) { return ReadValue(dmiFolder + "/" + name, kMaxValueBytes); };
    if (hasDmi) {
        id = dmi("board_vendor");
        for (const char* name :
             {"board_name", "product_name", "board_version", "product_serial", "board_serial", "product_sku"})
            id += "-" + dmi(name);
    }
    std::string uuid = hasDmi ? dmi("product_uuid") : std::string();
    if (uuid.empty() || uuid == kZeroUuid)
        uuid = ReadValue(machineIdFile, kMaxMachineGuidBytes);
    if (id.empty())
        id = uuid;
    else
        id += "-" + uuid;
    if (id.find_first_not_of('-') == std::string::npos) {
        id.clear();
        return false;
    }
    return true;
}
