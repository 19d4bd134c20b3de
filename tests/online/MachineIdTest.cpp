#include "online/MachineId.h"

#include <gtest/gtest.h>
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
constexpr char kMachineGuid[] = "0123456789abcdef0123456789abcdef";

}  // namespace

TEST(MachineId, ComposedFromDmiAndMachineId)
{
    const fsys::path root = fsys::temp_directory_path() / ("cofrix-machineid-" + std::to_string(getpid()));
    fsys::remove_all(root);
    const std::string machineIdFile = (root / "machine-id").string();
    fsys::create_directories(root);
    std::ofstream(machineIdFile) << kMachineGuid << "\n";

    struct Case {
        const char* name;
        std::map<std::string, std::string> overrides;  // value "" removes the file, "<dir>" makes it unreadable
        bool dmi;
        std::string id;
    };
    const std::string fullBoard = "Talwick Boards Inc.-TB-900-Desk 5-Rev 1.02-PS-7788-BS-1234-SKU-9";
    const Case cases[] = {
        {"full DMI", {}, true, fullBoard + "-4c4c4544-0042-3510-8051-b4c04f4e4b32"},
        {"unreadable serial", {{"board_serial", "<dir>"}}, true,
         "Talwick Boards Inc.-TB-900-Desk 5-Rev 1.02-PS-7788--SKU-9-4c4c4544-0042-3510-8051-b4c04f4e4b32"},
        {"no SKU, unreadable UUID", {{"product_sku", ""}, {"product_uuid", "<dir>"}}, true,
         "Talwick Boards Inc.-TB-900-Desk 5-Rev 1.02-PS-7788-BS-1234--" + std::string(kMachineGuid)},
        {"zero UUID", {{"product_uuid", "00000000-0000-0000-0000-000000000000\n"}}, true,
         fullBoard + "-" + kMachineGuid},
        {"no DMI", {}, false, kMachineGuid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fsys::path dmi = root / "dmi";
        fsys::remove_all(dmi);
        if (c.dmi) {
            fsys::create_directories(dmi);
            for (auto [name, value] : kFullDmi) {
                auto it = c.overrides.find(name);
                if (it != c.overrides.end())
                    value = it->second;
                if (value == "<dir>")
                    fsys::create_directories(dmi / name);
                else if (!value.empty())
                    std::ofstream(dmi / name) << value;
            }
        }
        std::string id = "stale";
        ASSERT_TRUE(GetMachineId(id, dmi.string(), machineIdFile));
        EXPECT_EQ(id, c.id);
        std::string again;
        ASSERT_TRUE(GetMachineId(again, dmi.string(), machineIdFile));
        EXPECT_EQ(again, id);
    }
    std::string id = "stale";
    EXPECT_FALSE(GetMachineId(id, (root / "none").string(), (root / "none-id").string()));
    EXPECT_EQ(id, "");
    fsys::remove_all(root);

    std::string here;
    EXPECT_TRUE(GetMachineId(here));  // this machine has at least its machine-id
}
