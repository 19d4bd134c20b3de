// The deposit list's controls on one folder of many deposits with thumbnails: the time from opening the archive
// to the first painted list in Large Thumb and in Detail mode, the time of a sort by size, paging down in Large
// Thumb (each page's paint, and the page until its pictures are shown), and memory (the engine's cache of the
// folder apart from what the list's rows and its pictures add). Runs under a display (xvfb-run).
//
//   browse_bench ARCHIVE [COUNT] [PAGES]   makes ARCHIVE with COUNT deposits (default 100000) when it does not
//                                          exist, then opens it and measures, paging down PAGES times (default 60)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "bench/BenchClock.h"
#include "browsers/models/DepositListModel.h"
#include "browsers/views/DepositDetailList.h"
#include "browsers/views/ThumbnailList.h"
#include "engine/base/WideString.h"
#include "engine/details/Thumbnail.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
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
    // Without a password set a fresh format has no authentication type, which the program does not open.
    if (!fs.Create(Utf8ToUtf16(path), kDefaultArchiveSize) || !fs.SetPassword(u"")) return false;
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
    double fill = 0, firstRow = 0, largeThumb = 0, detail = 0, sortBySize = 0;
};

struct Spread {
    double mean = 0, worst = 0;
};

Spread SpreadOf(const std::vector<double>& samples)
{
    Spread spread;
    for (double s : samples) {
        spread.mean += s / double(samples.size());
        spread.worst = std::max(spread.worst, s);
    }
    return spread;
}

// Every picture of the rows on screen decoded and painted.
void ShowVisiblePictures(CThumbnailList& list)
{
    list.QueueVisible();
    while (list.DecodePending(1000)) wxMilliSleep(1);
    list.Update();
}

void Settle(wxWindow& window)
{
    window.Refresh();
    window.Update();
    for (int i = 0; i < 3; ++i) wxTheApp->Yield(true);
}

}  // namespace

int main(int argc, char** argv)
{
    // An option is never taken for the archive: a missing archive is made, gigabytes of it.
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: browse_bench ARCHIVE [COUNT] [PAGES]\n");
        return 2;
    }
    const std::string path = argv[1];
    const long count = argc > 2 ? std::atol(argv[2]) : 100000;
    const long pages = argc > 3 ? std::atol(argv[3]) : 60;
    if (count <= 0 || pages < 0) {
        std::fprintf(stderr, "browse_bench: COUNT must be positive and PAGES not negative\n");
        return 2;
    }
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
    ArchiveFileSystem fs;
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

    const long baseMiB = ResidentMiB();
    const auto opened = bench::Clock::now();
    auto start = opened;
    if (!fs.Open(Utf8ToUtf16(path)) || !fs.SetCurrentFolder(kFolder)) {
        std::fprintf(stderr, "could not open %s\n", path.c_str());
        return 1;
    }
    const double openSeconds = bench::Seconds(start);
    const long openedMiB = ResidentMiB();

    Timing timing;
    ShowKinds show = kDefaultShowKinds;
    start = bench::Clock::now();
    if (!model.Fill(fs, kFolder, show)) return 1;
    timing.fill = bench::Seconds(start);
    const long filledMiB = ResidentMiB();

    // Large Thumb at the largest zoom: laid out and painted (the rows first, with placeholders), then every
    // visible thumbnail decoded and painted.
    start = bench::Clock::now();
    thumbnails->SetThumbnailFormat(fs.thumbnailFormat);
    thumbnails->SetMode(ListViewMode::kLargeThumb, 10);
    thumbnails->Reload();
    thumbnails->Update();
    timing.firstRow = bench::Seconds(opened);
    ShowVisiblePictures(*thumbnails);
    Settle(*thumbnails);
    timing.largeThumb = timing.fill + bench::Seconds(start);
    const size_t decoded = thumbnails->CachedPictures();

    // Page down as the Page Down key scrolls: the time of each page's paint, and of the page until every
    // picture on it is shown.
    std::vector<double> paints, shown;
    for (long page = 0; page < pages; ++page) {
        const auto pageStart = bench::Clock::now();
        thumbnails->ScrollPages(1);
        thumbnails->Update();
        paints.push_back(bench::Seconds(pageStart) * 1000);
        ShowVisiblePictures(*thumbnails);
        shown.push_back(bench::Seconds(pageStart) * 1000);
    }
    const Spread paint = SpreadOf(paints), complete = SpreadOf(shown);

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
    const size_t cachedMiB = thumbnails->CachedBytes() >> 20, budgetMiB = thumbnails->CacheBudget() >> 20;

    // What of the fill is the engine's: its listing of the folder alone, read again.
    double listing = 0;
    {
        std::vector<ItemDetailSummary> summaries;
        start = bench::Clock::now();
        fs.GetFolderSummaries(std::u16string_view(kFolder), summaries);
        listing = bench::Seconds(start);
    }

    std::printf("rows %zu; open %.3f s (engine reads the folder's details: %ld MiB resident, %ld before)\n",
                model.Count(), openSeconds, openedMiB, baseMiB);
    std::printf("open to the first painted rows (Large Thumb) %.3f s\n", timing.firstRow);
    std::printf("fill %.3f s; first Large Thumb list %.3f s (%zu thumbnails decoded); first Detail list %.3f s;"
                " sort by size %.3f s\n",
                timing.fill, timing.largeThumb, decoded, timing.detail, timing.sortBySize);
    std::printf("of the fill, the engine's listing alone (read again) %.3f s\n", listing);
    std::printf("page down in Large Thumb, %ld pages: paint mean %.1f ms, worst %.1f ms; with its pictures mean"
                " %.1f ms, worst %.1f ms\n",
                pages, paint.mean, paint.worst, complete.mean, complete.worst);
    std::printf("resident after the fill %ld MiB (+%ld MiB for the rows), after the lists %ld MiB (+%ld MiB for the"
                " rows and pictures); peak %ld MiB\n",
                filledMiB, filledMiB - openedMiB, listMiB, listMiB - openedMiB, bench::PeakMiB());
    std::printf("thumbnail cache %zu MiB of its %zu MiB budget\n", cachedMiB, budgetMiB);
    frame->Destroy();
    fs.Close();
    wxEntryCleanup();
    return 0;
}
