// A write-back writes only what changed in a folder's details; after every flush the deposit must still read
// back as every record with its pictures, then zeros to the chain's end, as a whole rewrite leaves it.
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/PasswordNormalize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "VolumeFixture.h"

namespace {

// Applies scripted edits to a folder and, in parallel, to an in-memory model of its detail
// records, then compares the two after each flush or reopen. Run walks through the edits of a
// case, Apply changes archive and model together, and Expect parses the stored chain and checks it
// against the model. Info supplies the content, numbered by a counter that runs on through all
// cases. A case starts from a new folder and an empty set of records, while the archive itself is
// shared.
struct Edit {
  enum Kind { kAdd, kSet, kDelete, kRename, kFlush, kReopen } kind;
  std::u16string name;
  uint32_t thumbnail = 0;
  uint32_t icon = 0;
  std::u16string to;  // kRename
};

// One script for one folder. With flushEach set, a kFlush step adds nothing, since every step is
// flushed anyway; without it, edits pile up and one write-back has to cover them all.
struct EditCase {
  const char* what;
  std::vector<Edit> edits;
  bool flushEach = true;  // else only at kFlush and kReopen
};

// Pads to three digits, so 7 with stem m gives m007 and the names sort in number order. The number
// must stay below 1000, because the padding length is unsigned and would wrap for a fourth digit.
std::u16string Numbered(const char16_t* stem, int i) {
  std::u16string digits = Utf8ToUtf16(std::to_string(i));
  return stem + std::u16string(3 - digits.size(), u'0') + digits;
}

// A length of 0 stays 0 for all files, meaning no picture; any other grows with the index so that
// neighbours differ. From 700 and 40, file 29 gets 700 + 97 * 29 = 3513 and 40 + 13 * 29 = 417
// bytes.
std::vector<Edit> Appended(const char16_t* stem, int count, uint32_t thumbnail, uint32_t icon) {
  std::vector<Edit> edits;
  for (int i = 0; i < count; ++i) {
    edits.push_back({Edit::kAdd, Numbered(stem, i), thumbnail ? thumbnail + 97u * i : 0, icon ? icon + 13u * i : 0});
  }
  return edits;
}

std::vector<Edit> operator+(std::vector<Edit> a, const std::vector<Edit>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class FolderDetailWriteBackTest : public VolumeFixture {
 protected:
  void SetUp() override {
    VolumeFixture::SetUp();
    ASSERT_TRUE(fs.Create(Utf8ToUtf16(path_), kDefaultArchiveSize));
    ASSERT_TRUE(fs.SetPassword(u"pw"));
    ASSERT_TRUE(fs.Flush());
  }

  void Run(const EditCase& c, const std::u16string& folder) {
    ASSERT_TRUE(fs.CreateFolder(folder));
    ASSERT_TRUE(fs.Flush());
    // The header is taken as the engine first wrote it. Later comparisons replace only its count,
    // so a change in any other header byte shows as a failure. The size check below guards the
    // copy, since Stored returns nothing for a folder without a detail deposit.
    const std::vector<uint8_t> fresh = Stored(folder, true);
    ASSERT_GE(fresh.size(), kFolderDetailHeaderSize);
    std::copy_n(fresh.begin(), kFolderDetailHeaderSize, model.header.bytes.begin());
    // The previous case's records belong to another folder.
    model.records.clear();
    int step = 0;
    for (const Edit& e : c.edits) {
      const std::string where = std::string(c.what) + ", step " + std::to_string(step++);
      Apply(e, folder);
      if (e.kind == Edit::kReopen) {
        // Closing first brings all pending changes into the file, which Expect then reads
        // directly.
        ASSERT_TRUE(fs.Close()) << where;
        ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw"))) << where;
        Expect(folder, true, where + " (reopened)");
      } else if (c.flushEach || e.kind == Edit::kFlush) {
        ASSERT_TRUE(fs.Flush()) << where;
        // After a mere flush the comparison goes through the volume's ordinary read, not straight
        // to the file.
        Expect(folder, false, where);
      }
    }
    // Every case ends with a reopen, so even one without a kReopen step is compared with the
    // file's own bytes.
    ASSERT_TRUE(fs.Close());
    ASSERT_TRUE(fs.Open(Utf8ToUtf16(path_), NormalizePassword(u"pw")));
    Expect(folder, true, std::string(c.what) + ", at the end (reopened)");
  }

  void Apply(const Edit& e, const std::u16string& folder) {
    // The folder must end in a backslash, as the name is simply appended.
    const std::u16string path = folder + e.name;
    switch (e.kind) {
      case Edit::kAdd:
      case Edit::kSet: {
        DepositInfo info = Info(e);
        if (e.kind == Edit::kAdd) {
          ASSERT_TRUE(fs.AddFileAt(path, info));
        } else {
          ASSERT_TRUE(fs.SetItemDetail(path, info));
        }
        // Adding a name that exists replaces its record, as when r004 is added again with a
        // thumbnail of 20000 bytes; the model then still holds five records.
        model.records.insert_or_assign(ItemDetailKey(e.name), ItemDetailRecordOf(e.name, info));
        break;
      }
      case Edit::kDelete:
        ASSERT_TRUE(fs.DeleteDeposit(path));
        // Exactly one record must go, which also catches a script that deletes a name it never
        // added.
        ASSERT_EQ(model.records.erase(ItemDetailKey(e.name)), 1u);
        break;
      case Edit::kRename: {
        // The same extension: the record keeps its pictures.
        ASSERT_TRUE(fs.RenameEntry(path, e.to, nullptr, 0, nullptr, 0));
        // The key of a map entry cannot be changed in place, so the record is taken out, given its
        // new name and put back under the new key with its pictures. A rename can thus move a
        // record far: n000 becomes z.
        auto node = model.records.extract(ItemDetailKey(e.name));
        ASSERT_FALSE(node.empty());
        node.mapped().SetName(e.to);
        model.records.insert_or_assign(ItemDetailKey(e.to), std::move(node.mapped()));
        break;
      }
      case Edit::kFlush:
      case Edit::kReopen:
        break;
    }
  }

  // Pictures and sizes differ from one edit to the next, so a span left unwritten shows.
  DepositInfo Info(const Edit& e) {
    // Counted up before use, so the first edit is number 1, with thumbnail bytes of 4 and icon
    // bytes of 7. The two fill values wrap at 256 but never match within one edit, so swapped
    // pictures would show.
    ++serial;
    data.assign(1 + serial % 50, static_cast<uint8_t>(serial));
    thumbnail.assign(e.thumbnail, static_cast<uint8_t>(serial * 3 + 1));
    icon.assign(e.icon, static_cast<uint8_t>(serial * 5 + 2));
    DepositInfo info;
    // The info only points into the fixture's buffers, which is why they are members. It is valid
    // until the next call of Info refills them.
    info.data = data.data();
    info.size = data.size();
    info.attributes = 0x20;
    info.typeName = u"type " + Utf8ToUtf16(std::to_string(serial));
    info.creation = 1600000000 + serial;
    info.lastWrite = 1700000000 + serial;
    info.lastAccess = 1710000000 + serial;
    info.thumbnail = thumbnail.data();
    info.thumbnailLength = e.thumbnail;
    info.icon = icon.data();
    info.iconLength = e.icon;
    return info;
  }

  // The folder's detail deposit, whole chain; from the file itself with `fromFile`, else as the next commit
  // will store it.
  std::vector<uint8_t> Stored(const std::u16string& folder, bool fromFile) {
    // The cluster is looked up anew each time, because a write-back may have given the folder
    // another chain. A result of 0 means no deposit and yields an empty vector.
    const uint32_t cluster = FolderDetailCluster(fs.root.get(), folder);
    ClusterRuns runs;
    const uint64_t capacity = cluster ? fs.volume->ChainToRuns(cluster, runs) : 0;
    std::vector<uint8_t> bytes(capacity);
    bool ok = true;
    const uint64_t got = fromFile ? fs.volume->ReadRunsDirect(runs, bytes.data(), 0, 0, &ok)
                                  : fs.volume->ReadRuns(runs, bytes.data(), 0, 0, &ok);
    // A short read would leave zeros at the end of the buffer, which the check of the chain's tail
    // could take for correct padding.
    EXPECT_TRUE(ok && got == capacity);
    return bytes;
  }

  // The reader finds the model's header and records, each with its pictures, and the chain holds zeros after
  // the last icon.
  void Expect(const std::u16string& folder, bool fromFile, const std::string& where) {
    const std::vector<uint8_t> stored = Stored(folder, fromFile);
    ItemDetailCacheEntry read;
    ASSERT_TRUE(ParseFolderDetails(stored.data(), stored.size(), read)) << where;
    FolderDetailHeader header = model.header;
    // Only the copy gets the current count; the model's own header keeps the one it was created
    // with.
    header.SetCount(static_cast<uint32_t>(model.records.size()));
    EXPECT_EQ(read.header.bytes, header.bytes) << where;
    // Equal counts together with finding each model key below rule out surplus records in the
    // archive.
    ASSERT_EQ(read.records.size(), model.records.size()) << where;
    for (const auto& [key, record] : model.records) {
      const auto it = read.records.find(key);
      ASSERT_NE(it, read.records.end()) << where << ": " << Utf16ToUtf8(key);
      EXPECT_EQ(it->first, key) << where;
      EXPECT_TRUE(it->second.image == record.image && it->second.thumbnail == record.thumbnail &&
                  it->second.icon == record.icon)
          << where << ": " << Utf16ToUtf8(key);
    }
    const uint64_t end = FolderDetailsSize(model);
    // Keeps the search below from starting past the end of the buffer.
    ASSERT_LE(end, stored.size()) << where;
    // When the details shrink, the old image reached further than the new one, so its remains must
    // have been overwritten with zeros.
    const auto nonZero = std::find_if(stored.begin() + end, stored.end(), [](uint8_t b) { return b != 0; });
    EXPECT_EQ(nonZero, stored.end()) << where << ": a byte left at " << (nonZero - stored.begin()) << " past the image's "
                                     << end;
  }

  ArchiveFileSystem fs;
  ItemDetailCacheEntry model;
  std::vector<uint8_t> data, thumbnail, icon;
  int serial = 0;
};

}  // namespace

// The cases aim at places where a partial write could miss bytes. An insertion or a picture of
// another length shifts what follows it, while an equal length shifts nothing. In the shrinking
// case 30 records lose 11, and the 19 left fit into one cluster of 21; then s100 with its
// 30000-byte thumbnail needs more than a 16384-byte cluster again.
TEST_F(FolderDetailWriteBackTest, EveryFlushStoresWhatAWholeRewriteWould) {
  using E = Edit;
  // 16 KiB clusters hold 21 records: 50 records grow the chain across two cluster boundaries.
  const EditCase cases[] = {
      {"appended in order", Appended(u"f", 50, 0, 0)},
      {"appended with pictures", Appended(u"p", 30, 700, 40)},
      {"inserted in the middle",
       Appended(u"m", 24, 0, 0) + std::vector<Edit>{{E::kAdd, u"m005a"}, {E::kAdd, u"a"}, {E::kAdd, u"m012x", 900, 9}}},
      {"inserted in the middle, with pictures",
       Appended(u"m", 12, 300, 20) + std::vector<Edit>{{E::kAdd, u"m003a", 50, 0}, {E::kAdd, u"0"}, {E::kAdd, u"z"}}},
      {"replaced with longer, shorter, equal-length and no pictures",
       Appended(u"r", 5, 400, 30) + std::vector<Edit>{{E::kSet, u"r002", 5000, 30},
                                                      {E::kSet, u"r002", 10, 30},
                                                      {E::kSet, u"r002", 10, 300},
                                                      {E::kSet, u"r002", 10, 300},
                                                      {E::kSet, u"r000", 0, 0},
                                                      {E::kAdd, u"r004", 20000, 1},
                                                      {E::kSet, u"r001"}}},
      {"removed first, middle and last",
       Appended(u"d", 25, 200, 10) + std::vector<Edit>{{E::kDelete, u"d000"},
                                                       {E::kDelete, u"d012"},
                                                       {E::kDelete, u"d024"},
                                                       {E::kDelete, u"d023"},
                                                       {E::kAdd, u"d024"}}},
      {"shrunk below a cluster boundary, then grown again",
       Appended(u"s", 30, 0, 0) + std::vector<Edit>{{E::kDelete, u"s029"}, {E::kDelete, u"s028"},
                                                    {E::kDelete, u"s027"}, {E::kDelete, u"s026"},
                                                    {E::kDelete, u"s025"}, {E::kDelete, u"s024"},
                                                    {E::kDelete, u"s023"}, {E::kDelete, u"s022"},
                                                    {E::kDelete, u"s021"}, {E::kDelete, u"s020"},
                                                    {E::kDelete, u"s019"}, {E::kAdd, u"s100", 30000, 0}}},
      {"renamed", Appended(u"n", 8, 100, 7) + std::vector<Edit>{{E::kRename, u"n000", 0, 0, u"z"},
                                                                  {E::kRename, u"n005", 0, 0, u"a"},
                                                                  {E::kRename, u"n007", 0, 0, u"n0035"}}},
      {"many edits between flushes",
       Appended(u"b", 10, 0, 0) + std::vector<Edit>{{E::kFlush}, {E::kFlush}} + Appended(u"c", 25, 0, 5) +
           std::vector<Edit>{{E::kDelete, u"b003"}, {E::kSet, u"c010", 77, 5}, {E::kFlush}, {E::kAdd, u"a"},
                             {E::kDelete, u"c024"}, {E::kFlush}, {E::kFlush}},
       false},
      {"reopened between edits",
       Appended(u"o", 22, 0, 0) + std::vector<Edit>{{E::kReopen}, {E::kAdd, u"o100"}, {E::kAdd, u"o101", 60, 6},
                                                    {E::kDelete, u"o005"}, {E::kReopen}, {E::kSet, u"o101", 61, 6},
                                                    {E::kAdd, u"o000a"}}},
  };
  int n = 0;
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    Run(c, u"\\case" + Utf8ToUtf16(std::to_string(n++)) + u"\\");
    // A fatal assertion leaves only the function it stands in, so the loop has to ask; going on
    // would run the next case on an archive in an unknown state.
    if (HasFatalFailure()) return;
  }
}
