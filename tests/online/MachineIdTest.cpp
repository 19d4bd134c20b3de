#include "online/MachineId.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

namespace fsys = std::filesystem;

const std::map<std::string, std::string> kFullDmi = {
    {"board_vendor", "  Talwick Boards Inc.\n"}, {"board_name", "TB-900\n"},
    {"product_name", "Desk 5\n"},                {"board_version", "Rev 1.02\n"},
    {"product_serial", "PS-7788\n"},             {"board_serial", "BS-1234\n"},
    {"product_sku", "SKU-9\n"},                  {"product_uuid", "4c4c4544-0042-3510-8051-b4c04f4e4b32\n"},
};
// Files that only root may read on a real system.
const char* const kRootOnly[] = {"product_serial", "board_serial", "product_uuid"};
constexpr char kMachineGuid[] = "0123456789abcdef0123456789abcdef";

class MachineIdFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fsys::temp_directory_path() / ("cofrix-machineid-" + std::to_string(getpid()));
        fsys::remove_all(root);
        fsys::create_directories(root / "real");
        std::ofstream(root / "real" / "machine-id") << kMachineGuid << "\n";
        machineIdFile = (root / "machine-id").string();
        fsys::create_symlink(root / "real" / "machine-id", machineIdFile);
    }
    void TearDown() override { fsys::remove_all(root); }

    // A DMI folder reached through a link, as /sys/class/dmi/id is; value "" leaves the file out, "<dir>"
    // makes it unreadable, "<link>" reaches it through a link of its own.
    std::string MakeDmi(const std::map<std::string, std::string>& overrides)
    {
        const fsys::path real = root / "real" / "dmi";
        fsys::remove_all(real);
        fsys::create_directories(real);
        for (auto [name, value] : kFullDmi) {
            auto it = overrides.find(name);
            if (it != overrides.end())
                value = it->second;
            if (value == "<dir>") {
                fsys::create_directories(real / name);
            } else if (value == "<link>") {
                std::ofstream(real / (name + ".value")) << kFullDmi.at(name);
                fsys::create_symlink(real / (name + ".value"), real / name);
            } else if (!value.empty()) {
                std::ofstream(real / name) << value;
            }
        }
        const fsys::path link = root / "dmi";
        fsys::remove(link);
        fsys::create_directory_symlink(real, link);
        return link.string();
    }

    fsys::path root;
    std::string machineIdFile;
};

}  // namespace

TEST_F(MachineIdFiles, BuiltFromWhatEveryUserCanReadThroughLinks)
{
    const std::string board = "Talwick Boards Inc.-TB-900--Rev 1.02----";
    struct Case {
        const char* name;
        std::map<std::string, std::string> overrides;
        std::string id;
    };
    const Case cases[] = {
        {"full DMI", {}, board + kMachineGuid},
        {"values behind links", {{"board_vendor", "<link>"}, {"board_version", "<link>"}}, board + kMachineGuid},
        {"unreadable version", {{"board_version", "<dir>"}}, "Talwick Boards Inc.-TB-900------" + std::string(kMachineGuid)},
        {"no vendor", {{"board_vendor", ""}}, "-TB-900--Rev 1.02----" + std::string(kMachineGuid)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dmi = MakeDmi(c.overrides);
        std::string id = "stale";
        ASSERT_TRUE(GetMachineId(id, dmi, machineIdFile));
        EXPECT_EQ(id, c.id);
    }

    // What root alone may read is no part of it: with or without those files the identifier is the same, so
    // an archive bound by one user opens for every other.
    std::map<std::string, std::string> withoutRootOnly;
    for (const char* name : kRootOnly)
        withoutRootOnly[name] = "";
    std::string asRoot, asUser;
    ASSERT_TRUE(GetMachineId(asRoot, MakeDmi({}), machineIdFile));
    ASSERT_TRUE(GetMachineId(asUser, MakeDmi(withoutRootOnly), machineIdFile));
    EXPECT_EQ(asRoot, asUser);
    for (const char* name : kRootOnly) {
        std::string value = kFullDmi.at(name);
        value = value.substr(0, value.find('\n'));
        EXPECT_EQ(asRoot.find(value), std::string::npos) << name;
    }
}

TEST_F(MachineIdFiles, WithoutDmiTheMachineIdBehindItsLinkIsTheIdentifier)
{
    std::string id = "stale";
    ASSERT_TRUE(GetMachineId(id, (root / "no-dmi").string(), machineIdFile));
    EXPECT_EQ(id, kMachineGuid);

    // A link to a pipe gives nothing and does not wait for a writer.
    const fsys::path pipe = root / "real" / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fsys::path toPipe = root / "to-pipe";
    fsys::create_symlink(pipe, toPipe);
    EXPECT_FALSE(GetMachineId(id, (root / "no-dmi").string(), toPipe.string()));
    EXPECT_EQ(id, "");
    EXPECT_FALSE(GetMachineId(id, (root / "none").string(), (root / "none-id").string()));
    EXPECT_EQ(id, "");

    std::string here;
    EXPECT_TRUE(GetMachineId(here));  // this machine has at least its machine-id
}
