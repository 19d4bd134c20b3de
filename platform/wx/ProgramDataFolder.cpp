#include "platform/wx/LanguageStartup.h"

#include <climits>
#include <unistd.h>

std::string GetProgramDataFolder()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe = n > 0 ? std::string(path, size_t(n)) : std::string();
    std::string tree = COFRIX_BUILD_TREE;
    if (!exe.empty() && exe.compare(0, tree.size() + 1, tree + "/") == 0) return COFRIX_BUILD_DATA_DIR;
    return COFRIX_INSTALLED_DATA_DIR;
}
