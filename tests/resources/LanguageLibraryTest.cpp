/*
 * Checks the two built DLLs both as raw bytes on disk and as parsed resources. The raw checks read
 * the file themselves to look at the PE headers, and the last test feeds shortened copies to a
 * fresh reader. The tests between them go through the shared readers and look at languages, the
 * manifest, resource numbers and the acknowledgements text. That text is also held against the
 * packages named in the dependency script, so one test needs the source tree as well as the
 * libraries.
 */
#include "LanguageLibraries.h"

#include "resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace {

// A file that cannot be opened gives an empty vector, so callers assert the size before they index
// into the result.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Does no range check: the caller must know that four bytes exist at the offset. The top byte is
// widened to unsigned first, because a value of 0x80 or more shifted by 24 does not fit a signed
// int.
uint32_t FileLe32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

std::string BytesText(std::span<const uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(LanguageLibrary, IsAResourceOnlyPe32PlusDllWithoutExportsOrTimeStamp) {
    for (const char* code : {"ENU", "DEU"}) {
        std::vector<uint8_t> file = ReadFile(LanguageLibraryPath(code));
        ASSERT_GT(file.size(), 0x200u) << code;
        uint32_t pe = FileLe32(file, 0x3C);
        // Must pass before the reads below. The sum is 24 bytes of signature and file header, 112
        // bytes of PE32+ optional header up to the data directories, and 8 bytes for the first
        // directory entry, the exports.
        ASSERT_LT(pe + 24 + 112 + 8, file.size());
        EXPECT_EQ(FileLe32(file, pe), 0x4550u);
        EXPECT_EQ(file[pe + 4] | (file[pe + 5] << 8), 0x8664) << "x64";
        EXPECT_EQ(FileLe32(file, pe + 8), 0u) << "time stamp";
        EXPECT_TRUE(file[pe + 23] & 0x20) << "DLL flag";  // characteristics bit 0x2000
        size_t optional = pe + 24;
        EXPECT_EQ(file[optional] | (file[optional + 1] << 8), 0x20B) << "PE32+";
        EXPECT_EQ(FileLe32(file, optional + 16), 0u) << "entry point";
        EXPECT_EQ(FileLe32(file, optional + 112), 0u) << "export directory";
        EXPECT_EQ(FileLe32(file, optional + 112 + 4), 0u);
    }
}

TEST(LanguageLibrary, EveryResourceCarriesTheLibraryLanguageExceptTheManifest) {
    struct {
        const CPeResourceReader& library;
        uint16_t language;
    } libraries[] = {{EnglishLibrary(), kEnglishLanguage}, {GermanLibrary(), kGermanLanguage}};
    for (auto& [library, language] : libraries) {
        ASSERT_FALSE(library.Entries().empty());
        for (const PeResourceEntry& entry : library.Entries()) {
            // The manifest is stored under the English language in the German library too, which
            // is why the manifest test below asks both libraries for it with kEnglishLanguage.
            bool manifest = entry.type == ResourceId(kResourceManifest);
            EXPECT_EQ(entry.language, manifest ? kEnglishLanguage : language)
                << entry.type.ToString() << "/" << entry.name.ToString();
        }
        EXPECT_EQ(library.Names(kResourceManifest), std::vector<ResourceId>{ResourceId(IDR_LIBRARY_MANIFEST)});
        EXPECT_TRUE(library.Names(kResourceVersion).empty()) << "no version block";
    }
}

TEST(LanguageLibrary, ManifestAsksForInvokerLevelAndDpiAwareness) {
    for (const CPeResourceReader* library : {&EnglishLibrary(), &GermanLibrary()}) {
        std::string manifest = BytesText(library->Bytes(kResourceManifest, IDR_LIBRARY_MANIFEST, kEnglishLanguage));
        EXPECT_NE(manifest.find(R"(level="asInvoker" uiAccess="false")"), std::string::npos);
        EXPECT_NE(manifest.find(">true</dpiAware>"), std::string::npos);
    }
    EXPECT_EQ(BytesText(EnglishLibrary().Bytes(kResourceManifest, 2)), BytesText(GermanLibrary().Bytes(kResourceManifest, 2)));
}

TEST(LanguageLibrary, BothLibrariesHoldTheSameResourceNumbers) {
    using Inventory = std::set<std::pair<std::string, std::string>>;
    // Dialog layout records may cover other dialogs per language, and a language may lack some
    // initialisation lists; everything else is numbered alike.
    auto inventory = [](const CPeResourceReader& library, Inventory& dialogInit) {
        // Entries are reduced to type and name, without the language, which differs between the
        // libraries by design. Dialog initialisation lists go to the caller's set so that they can
        // be compared less strictly.
        Inventory out;
        for (const PeResourceEntry& entry : library.Entries()) {
            // Single icon and cursor images are numbered by the resource compiler.
            if (entry.type == ResourceId(kResourceIcon) || entry.type == ResourceId(kResourceCursor) ||
                entry.type == ResourceId(u"AFX_DIALOG_LAYOUT"))
                continue;
            (entry.type == ResourceId(kResourceDialogInit) ? dialogInit : out)
                .emplace(entry.type.ToString(), entry.name.ToString());
        }
        return out;
    };
    Inventory englishInit, germanInit;
    EXPECT_EQ(inventory(EnglishLibrary(), englishInit), inventory(GermanLibrary(), germanInit));
    // One-way check: the German lists must be a subset of the English ones. std::includes needs
    // sorted ranges, which the sets provide.
    EXPECT_TRUE(std::includes(englishInit.begin(), englishInit.end(), germanInit.begin(), germanInit.end()));
}

TEST(LanguageLibrary, AcknowledgementsTextIsUtf8WithCrLfAndNoFinalLineEnd) {
    for (const CPeResourceReader* library : {&EnglishLibrary(), &GermanLibrary()}) {
        std::string text = BytesText(library->Bytes(u"TEXT", IDR_CREDITS_TEXT));
        ASSERT_GT(text.size(), 100u);
        EXPECT_NE(text.compare(0, 3, "\xEF\xBB\xBF"), 0) << "no byte-order mark";
        EXPECT_NE(text.back(), '\n');
        // Paragraphs: a title line and one acknowledgement line, separated by one empty line.
        std::vector<std::string> lines;
        size_t start = 0;
        // Cuts the text at line feeds and drops the carriage return. For "A\r\nB" the feed is at
        // 2, "A" is stored and the next start is 3. An empty line still has its carriage return,
        // so its feed lies past start and the first assert holds.
        for (size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1) {
            ASSERT_GT(at, start);
            ASSERT_EQ(text[at - 1], '\r') << "bare line feed";
            lines.push_back(text.substr(start, at - 1 - start));
        }
        // The last line has no line end, so the loop never reaches it.
        lines.push_back(text.substr(start));
        EXPECT_EQ(text.find('\r', 0) , text.find("\r\n"));
        // Title, acknowledgement and empty line repeat, without an empty line after the last
        // paragraph. Two paragraphs give 5 lines and 5 % 3 is 2; a stray empty line at the end
        // would give 6 and fail.
        ASSERT_EQ(lines.size() % 3, 2u);
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].empty(), i % 3 == 2) << "line " << i;
            EXPECT_EQ(lines[i].find('\r'), std::string::npos);
        }
        EXPECT_NE(text.find("wxWidgets"), std::string::npos);
        EXPECT_NE(text.find("Crypto++"), std::string::npos);
    }
}

// Every library the build installs for linking is named in the acknowledgements of both languages: adding a
// development package to the set-up script without naming it there fails here.
TEST(LanguageLibrary, AcknowledgementsNameEveryLinkedLibrary) {
    // Maps a package name to the exact title line it must have in the text. A new package needs an
    // entry here or in kBuildOnly, besides its acknowledgement.
    const std::map<std::string, std::string> kTitles = {
        {"libwxgtk3.2-dev", "wxWidgets"}, {"libgtk-3-dev", "GTK"}, {"libcrypto++-dev", "Crypto++"},
        {"libicu-dev", "ICU"}, {"libpcre2-dev", "PCRE2"}, {"zlib1g-dev", "zlib"}, {"libpng-dev", "libpng"},
        {"libjpeg62-turbo-dev", "libjpeg-turbo"}, {"libtiff-dev", "LibTIFF"}, {"libgif-dev", "GIFLIB"},
        {"libopenjp2-7-dev", "OpenJPEG"}, {"libmng-dev", "libmng"}, {"libraw-dev", "LibRaw"}, {"libwmf-dev", "libwmf"},
        {"libfontconfig-dev", "Fontconfig"},
        {"libexiv2-dev", "Exiv2"}, {"libexempi-dev", "Exempi"}, {"libexpat1-dev", "Expat"},
        {"libcpprest-dev", "C++ REST SDK"}, {"libjsoncpp-dev", "JsonCpp"}, {"libcurl4-openssl-dev", "libcurl"},
        {"libssl-dev", "OpenSSL"}};
    // Only tests and the fuzz build link these.
    const std::set<std::string> kBuildOnly = {"libgtest-dev", "libgmock-dev", "libclang-rt-14-dev"};
    std::ifstream script(std::string(COFRIX_SOURCE_DIR) + "/tools/install-deps.sh");
    ASSERT_TRUE(script.is_open());
    std::set<std::string> packages;
    // Splits the script at white space and keeps words that end in "-dev". The set folds packages
    // named more than once.
    for (std::string word; script >> word;)
        if (word.size() > 4 && word.compare(word.size() - 4, 4, "-dev") == 0) packages.insert(word);
    // Guards against a script whose layout no longer yields package words, which would leave the
    // loop below with nothing to check.
    ASSERT_GE(packages.size(), 10u);
    for (const CPeResourceReader* library : {&EnglishLibrary(), &GermanLibrary()}) {
        // The added line feed lets the very first title match the search below, which wants a line
        // feed on its left. Matching the whole line keeps a name mentioned inside a sentence from
        // counting as a title.
        const std::string text = "\n" + BytesText(library->Bytes(u"TEXT", IDR_CREDITS_TEXT));
        for (const std::string& package : packages) {
            if (kBuildOnly.count(package)) continue;
            auto title = kTitles.find(package);
            ASSERT_NE(title, kTitles.end()) << package << " is linked but has no acknowledgement";
            EXPECT_NE(text.find("\n" + title->second + "\r\n"), std::string::npos) << title->second;
        }
    }
}

}  // namespace

namespace {

TEST(LanguageLibrary, ReaderRefusesEveryTruncatedCopyOfTheLibrary) {
    std::vector<uint8_t> file = ReadFile(LanguageLibraryPath("ENU"));
    // Also keeps the slices below in range: sizes up to 0x400 and size() - 1 must all be shorter
    // than the file.
    ASSERT_GT(file.size(), 0x400u);
    std::vector<size_t> sizes;
    for (size_t size = 0; size <= 0x400; ++size) sizes.push_back(size);
    // Past the headers a sample is enough. A step of 509 makes the cuts drift against 512-byte
    // blocks: 1024, 1533 and 2042 lie at offsets 0, 509 and 506 within theirs.
    for (size_t size = 0x400; size < file.size(); size += 509) sizes.push_back(size);
    sizes.push_back(file.size() - 1);
    for (size_t size : sizes) {
        CPeResourceReader reader;
        EXPECT_FALSE(reader.OpenBytes(std::vector<uint8_t>(file.begin(), file.begin() + size))) << size;
    }
}

}  // namespace
