/*
 * Builds a fresh archive under /tmp for each test and deletes it afterwards, with helpers that
 * write sidecar packets and list an outcome's lines. SetUp adds the deposits, then fills the
 * global tag store and category tree and saves both into the archive. TearDown clears these
 * globals so that one test's labels don't reach the next. Tests add more deposits through Add and
 * hand fs_ and cancel_ to the searches.
 */
#pragma once
// An archive in a temporary folder to search: nested folders, a folder whose name is a prefix of a deposit's
// (so the order of full paths differs from a walk in name order), pictures, sidecars with non-ASCII texts, a
// malformed sidecar, tags, categories and the special deposits.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include <exempi/xmp.h>

#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/ArchiveTagsAndCategories.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"
#include "engine/volume/ArchiveLayout.h"
#include "pictures/find/FindCollectors.h"

namespace find_test {

// The tests run in a fixed zone with summer time, so "whole local days" means something.
inline constexpr char kZone[] = "CET-1CEST,M3.5.0,M10.5.0/3";

// 2021-06-10 00:00:00 in that zone (CEST, UTC+2).
inline constexpr uint64_t kJune10 = 1623276000;
// Holds for days without a clock change; the last Sunday of October has 25 hours in this zone.
inline constexpr uint64_t kDay = 86400;

struct XmpToolkit : ::testing::Environment {
  void SetUp() override {
    // TZ is set before tzset, which reads it; otherwise the day bounds would follow the machine's
    // own zone.
    setenv("TZ", kZone, 1);
    tzset();
    ASSERT_TRUE(xmp_init());
  }
  void TearDown() override { xmp_terminate(); }
};

// An XMP packet with these elements inside its description.
inline std::string Packet(const std::string& elements) {
  // Elements may use the prefixes declared here without declaring them. They are inserted
  // unescaped, so they must be well-formed XML.
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
         " xmlns:Iptc4xmpCore=\"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/\""
         " xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\">" +
         elements + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// Writes a single language alternative, so lang "de" gives a title with no x-default item.
inline std::string Title(const std::string& lang, const std::string& text) {
  return "<dc:title><rdf:Alt><rdf:li xml:lang=\"" + lang + "\">" + text + "</rdf:li></rdf:Alt></dc:title>";
}

class FindFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/cofrix-find-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(fs_.Create(Utf8ToUtf16(dir_ + "/f.cxa"), kDefaultArchiveSize));
    for (const char16_t* folder : {u"\\a\\", u"\\Deep\\1\\2\\3\\", u"\\Docs\\", u"\\Photos\\2020\\"})
      ASSERT_TRUE(fs_.CreateFolder(folder));
    Add(u"\\", u"a b.txt", "text");
    Add(u"\\a\\", u"x.txt", "text");
    Add(u"\\Deep\\1\\2\\3\\", u"deep.jpg", "not really a picture");
    // Cut off inside a tag, so it can't be parsed; the upper-case extension must still count as a
    // sidecar.
    Add(u"\\Docs\\", u"broken.XMP", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF");
    Add(u"\\Docs\\", u"notes.md", "Summer notes");
    Add(u"\\Photos\\2020\\", u"beach.jpg", "picture");
    Add(u"\\Photos\\2020\\", u"BEACH12.JPG", "picture");
    Add(u"\\Photos\\2020\\", u"beach.xmp",
        Packet(Title("x-default", "Summer at the beach") + "<photoshop:City>Z\u00fcrich</photoshop:City>"));
    Add(u"\\Photos\\", u"sunset.png", "picture");
    // The city stands under Iptc4xmpCore here and under photoshop in beach.xmp, so both places get
    // searched.
    Add(u"\\Photos\\", u"sunset.xmp",
        Packet(Title("de", "Sonnenuntergang \u00fcber dem Meer") + "<Iptc4xmpCore:City>K\u00f6ln</Iptc4xmpCore:City>"));
    // Written 30 days before 10 June, on 11 May, so a search limited to 10 to 12 June leaves its
    // title out.
    Add(u"\\Photos\\", u"old.xmp", Packet(Title("x-default", "Summer long ago")), kJune10 - 30 * kDay);

    g_tagStore.Clear();
    g_tagStore.tags.push_back({u"Family", {{u"\\Photos\\2020\\", u"beach.jpg"}, {u"\\", u".pelio_tag.deposit"}}});
    g_tagStore.tags.push_back({u"Work", {{u"\\Docs\\", u"notes.md"}}});
    g_tagStore.modified = true;
    ClearCategories();
    ASSERT_TRUE(AddCategory(u"\\Holidays\\Beach\\"));
    // A space sorts before a backslash, so this category's lines come ahead of those under
    // \Holidays\.
    ASSERT_TRUE(AddCategory(u"\\Holidays b\\"));
    ASSERT_TRUE(AddCategoryDeposit(u"\\Holidays\\Beach\\", u"beach.jpg", Reference(u"\\Photos\\2020\\", u"beach.jpg")));
    ASSERT_TRUE(AddCategoryDeposit(u"\\Holidays\\", u"sunset.png", Reference(u"\\Photos\\", u"sunset.png")));
    ASSERT_TRUE(AddCategoryDeposit(u"\\Holidays b\\", u"x.txt", Reference(u"\\a\\", u"x.txt")));
    ASSERT_TRUE(SaveTagDeposit(fs_));
    ASSERT_TRUE(SaveCategoryDeposit(fs_));
  }
  void TearDown() override {
    fs_.Close();
    g_tagStore.Clear();
    ClearCategories();
    std::filesystem::remove_all(dir_);
  }

  static CategoryDeposit Reference(std::u16string folder, std::u16string name) {
    CategoryDeposit reference;
    reference.folderPath = std::move(folder);
    reference.name = std::move(name);
    return reference;
  }

  // The default time is noon on 10 June, inside the period the tests search.
  void Add(const std::u16string& folder, const std::u16string& name, const std::string& bytes,
           uint64_t lastWrite = kJune10 + 12 * 3600) {
    DepositInfo info;
    info.path = name;
    info.data = reinterpret_cast<const uint8_t*>(bytes.data());
    info.size = bytes.size();
    info.attributes = 0x20;
    info.creation = info.lastAccess = info.lastWrite = lastWrite;
    // A failure here returns from Add only; the caller goes on, with the test marked as failed.
    ASSERT_TRUE(fs_.AddFile(info, std::u16string_view(folder))) << Utf16ToUtf8(folder + name);
  }

  // Keeps the order of the hits, so comparing the result with a list checks the order too.
  static std::vector<std::u16string> ShownLines(const FindOutcome& outcome) {
    std::vector<std::u16string> lines;
    for (const FindResult& hit : outcome.hits) lines.push_back(hit.shownText);
    return lines;
  }

  std::string dir_;
  ArchiveFileSystem fs_;
  std::atomic<bool> cancel_{false};
};

}  // namespace find_test
