/*
 * Locates the data folder from the running executable's own path: a binary inside the build tree
 * uses the build's data, and an unreadable path falls back to the fixed installed folder.
 */
#include "platform/wx/LanguageStartup.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

std::string GetProgramDataFolder()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string exe = n > 0 ? std::string(path, size_t(n)) : std::string();
    std::string tree = COFRIX_BUILD_TREE;
    // The added slash keeps a sibling out: with the tree /src/build, /src/build2/cofrix does not
    // match.
    if (!exe.empty() && exe.compare(0, tree.size() + 1, tree + "/") == 0) return COFRIX_BUILD_DATA_DIR;
    if (exe.empty()) return COFRIX_INSTALLED_DATA_DIR;
    // Installed: <prefix>/bin/cofrix reads <prefix>/share/cofrix, wherever the prefix is.
    std::string folder = exe.substr(0, exe.rfind('/') + 1) + COFRIX_DATA_FROM_BINDIR;
    char resolved[PATH_MAX];
    return realpath(folder.c_str(), resolved) ? std::string(resolved) : folder;
}
