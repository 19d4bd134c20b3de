// The deposit list on one folder of many deposits with thumbnails: the time to the first painted list in Large
// Thumb and in Detail mode, the time of a sort by size, and memory (the engine's cache of the folder apart from
// what the list adds). Runs under a display (xvfb-run).
//
//   browse_bench ARCHIVE [COUNT]   makes ARCHIVE with COUNT deposits (default 100000) when it does not exist,
//                                  then opens it and measures
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include "bench/BenchClock.h"
#include "browsers/models/DepositListModel.h"
#include "browsers/views/DepositDetailList.h"
#include "browsers/views/ThumbnailList.h"
#include "engine/ArchiveFileSystem.h"
#include "engine/ArchiveLayout.h"
#include "engine/Thumbnail.h"
#include "engine/WideString.h"
#include "imaging/PictureCodec.h"
#include "imaging/PictureFormat.h"

namespace {

const char16_t kFolder[] = u"\\Photos\\";

long ResidentMiB()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

std::vector<uint8_t> SampleThumbnail()
{
    CPicture picture;
    picture.Create(160, 120, 24);
    for (uint32_t y = 0; y < 120; ++y)
        for (uint32_t x = 0; x < 160; ++x) {
            uint8_t* p = picture.GetRow(y) + x * 3;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y * 2);
            p[2] = uint8_t(x + y);
        }
    std::vector<uint8_t> png, thumbnail;
    EncodePicture(picture, kFormatPng, png);
    MakeThumbnail(png.data(), png.size(), kFormatPng, kThumbnailPng, thumbnail);
    return thumbnail;
}

bool MakeArchive(const std::string& path, long count)
{
    ArchiveFileSystem fs;
    if (!fs.Create(Utf8ToUtf16(path), kDefaultArchiveSize)) return false;
    if (!fs.CreateFolder(kFolder)) return false;
    const std::vector<uint8_t> thumbnail = SampleThumbnail();
    std::fprintf(stderr, "making %ld deposits with %zu-byte thumbnails...\n", count, thumbnail.size());
    for (long i = 0; i < count; ++i) {
        DepositInfo info;
        info.attributes = 0x20;
        info.typeName = u"PNG image";
        info.size = 0;
        info.lastWrite = info.creation = info.lastAccess = 1600000000 + uint64_t((i * 7919) % 100000);
        info.thumbnail = thumbnail.data();
        info.thumbnailLength = uint32_t(thumbnail.size());
        std::u16string name = u"photo " + Utf8ToUtf16(std::to_string((i * 7919) % 1000003)) + u".png";
        if (!fs.AddFileAt(std::u16string(kFolder) + name, info)) return false;
    }
    return fs.Close();
}

struct Timing {
    double fill = 0, largeThumb = 0, detail = 0, sortBySize = 0;
};

void Settle(wxWindow& window)
{
    window.Refresh();
    window.Update();
    for (int i = 0; i < 3; ++i) wxTheApp->Yield(true);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: browse_bench ARCHIVE [COUNT]\n");
        return 2;
    }
    const std::string path = argv[1];
    const long count = argc > 2 ? std::atol(argv[2]) : 100000;
    if (!std::filesystem::exists(path)) {
        auto start = bench::Clock::now();
        if (!MakeArchive(path, count)) {
            std::fprintf(stderr, "could not make %s\n", path.c_str());
            return 1;
        }
        std::printf("made archive in %.1f s\n", bench::Seconds(start));
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    wxInitAllImageHandlers();
    const long baseMiB = ResidentMiB();
    ArchiveFileSystem fs;
    auto start = bench::Clock::now();
    if (!fs.Open(Utf8ToUtf16(path)) || !fs.SetCurrentFolder(kFolder)) {
        std::fprintf(stderr, "could not open %s\n", path.c_str());
        return 1;
    }
    const double openSeconds = bench::Seconds(start);
    const long openedMiB = ResidentMiB();

    auto* frame = new wxFrame(nullptr, wxID_ANY, "browse_bench", wxDefaultPosition, wxSize(1000, 800));
    DepositListModel model;
    auto* thumbnails = new CThumbnailList(frame, wxID_ANY, model, [&fs](const DepositRow& row, bool icon,
                                                                        std::vector<uint8_t>& bytes) {
        return fs.GetItemPicture(row.Path(), icon, bytes);
    });
    auto* detail = new CDepositDetailList(frame, wxID_ANY, model);
    detail->SetColumns({{ListColumn::kName, 0, 200}, {ListColumn::kSize, 1, 80}, {ListColumn::kType, 0, 100},
                        {ListColumn::kModified, 0, 150}});
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(thumbnails, 1, wxEXPAND);
    sizer->Add(detail, 1, wxEXPAND);
    frame->SetSizer(sizer);
    sizer->Show(detail, false);
    frame->Show();
    Settle(*frame);

    Timing timing;
    ShowKinds show = kDefaultShowKinds;
    start = bench::Clock::now();
    if (!model.Fill(fs, kFolder, show)) return 1;
    timing.fill = bench::Seconds(start);

    // Large Thumb at the largest zoom: laid out, painted, and every visible thumbnail decoded and painted.
    start = bench::Clock::now();
    thumbnails->SetThumbnailFormat(fs.thumbnailFormat);
    thumbnails->SetMode(ListViewMode::kLargeThumb, 10);
    thumbnails->Reload();
    thumbnails->QueueVisible();
    while (thumbnails->DecodePending(1000)) {}
    Settle(*thumbnails);
    timing.largeThumb = timing.fill + bench::Seconds(start);
    const size_t decoded = thumbnails->CachedPictures();

    start = bench::Clock::now();
    sizer->Show(thumbnails, false);
    sizer->Show(detail, true);
    frame->Layout();
    detail->Reload();
    Settle(*detail);
    timing.detail = timing.fill + bench::Seconds(start);

    start = bench::Clock::now();
    model.SortBy(ListColumn::kSize);
    detail->Reload();
    Settle(*detail);
    timing.sortBySize = bench::Seconds(start);
    const long listMiB = ResidentMiB();

    std::printf("rows %zu; open %.3f s (engine reads the folder's details: %ld MiB resident, %ld before)\n",
                model.Count(), openSeconds, openedMiB, baseMiB);
    std::printf("fill %.3f s; first Large Thumb list %.3f s (%zu thumbnails decoded); first Detail list %.3f s;"
                " sort by size %.3f s\n",
                timing.fill, timing.largeThumb, decoded, timing.detail, timing.sortBySize);
    std::printf("resident after the lists %ld MiB (+%ld MiB for the rows and pictures); peak %ld MiB\n", listMiB,
                listMiB - openedMiB, bench::PeakMiB());
    frame->Destroy();
    fs.Close();
    wxEntryCleanup();
    return 0;
}
