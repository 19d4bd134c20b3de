/*
 * Pastes the deposits and folders of a payload into an archive. The block is decoded and a plan
 * made for all its items before the first write, so a bad block or a cancelled plan changes
 * nothing. Content then comes either from the payload itself or piece by piece from a content
 * source. Both ways fill a DepositInfo that points into buffers owned elsewhere, so these must
 * live until the item is written. Plan actions refer to items by their index in the block, which
 * the decoded lists share.
 */
#include "app/transfer/DepositPaste.h"

#include "app/transfer/DepositContents.h"
#include "app/transfer/DepositTransfer.h"
#include "app/transfer/FileTime.h"
#include "app/transfer/TransferFormats.h"
#include "engine/base/DepositPath.h"
#include "engine/base/LastError.h"
#include "engine/details/PictureTypes.h"
#include "engine/details/Thumbnail.h"
#include "engine/fs/ArchiveFileSystem.h"

namespace {

constexpr uint32_t kFolderBit = 0x10;
constexpr uint32_t kHasSizeFlag = 0x40;

// Depending on the block, either `archive` or `shell` is filled, with one entry per item; both
// stay empty when the content is streamed. Their spans point into the payload.
struct Decoded {
  std::vector<FileDescriptor> items;
  std::vector<DepositContents> archive;
  std::vector<std::span<const uint8_t>> shell;
};

bool Decode(PasteBlock block, const std::vector<uint8_t>& descriptor, const std::vector<uint8_t>* contents,
            bool streamed, Decoded& out) {
  if (DecodeFileGroupDescriptor(descriptor, out.items) != TransferError::kNone) return false;
  // With no items, or with content that comes later, there is nothing to split, so missing
  // contents are an error only past this line.
  if (out.items.empty() || streamed) return true;
  if (contents == nullptr) return false;
  if (block == PasteBlock::kArchive) {
    return SplitDepositStreams(*contents, out.items.size(), out.archive) == TransferError::kNone;
  }
  return SplitShellStreams(out.items, *contents, out.shell) == TransferError::kNone;
}

DepositInfo InfoFor(const FileDescriptor& item, const std::u16string& destination) {
  DepositInfo info;
  // Keeps the low seven bits so that the value fits the byte: 0x2020 becomes 0x20.
  info.attributes = static_cast<uint8_t>(item.attributes & 0x7F);
  info.creation = FileTimeToSeconds(item.creationTime);
  info.lastAccess = FileTimeToSeconds(item.lastAccessTime);
  info.lastWrite = FileTimeToSeconds(item.lastWriteTime);
  // Without a separator rfind gives npos, and adding 1 wraps to 0, so the whole destination
  // becomes the name.
  info.name = destination.substr(destination.rfind(u'\\') + 1);
  info.path = destination;
  return info;
}

// The type name, thumbnail and icon of a program's stream; the views point into it.
void TakeStreamDetails(DepositInfo& info, const DepositContents& c) {
  info.typeName = c.header.typeName;
  info.thumbnail = c.thumbnail.empty() ? nullptr : c.thumbnail.data();
  info.thumbnailLength = static_cast<uint32_t>(c.thumbnail.size());
  info.icon = c.icon.empty() ? nullptr : c.icon.data();
  info.iconLength = static_cast<uint32_t>(c.icon.size());
}

ShellItemDetails PictureThumbnailOnly(ArchiveFileSystem& fs, std::u16string_view destination,
                                      std::span<const uint8_t> data) {
  ShellItemDetails details;
  const int type = ImageTypeFromExtension(destination);
  // The extension of the destination decides, not the content; type 0 leaves the details empty.
  if (!data.empty() && type != 0) {
    MakeThumbnail(data.data(), data.size(), type, static_cast<uint32_t>(fs.thumbnailFormat), details.thumbnail);
  }
  return details;
}

// What a streamed item brings besides its data.
struct StreamedItem {
  // `details` points into `bytes`, so the two are kept together and must be dropped together.
  std::vector<uint8_t> bytes;
  DepositContents details;
};

}  // namespace

// The result points into the stream behind `contents`, which the caller has to keep until the info
// has been used.
DepositInfo DepositInfoOf(const FileDescriptor& item, const DepositContents& contents,
                          const std::u16string& destination) {
  DepositInfo info = InfoFor(item, destination);
  TakeStreamDetails(info, contents);
  info.data = contents.data.empty() ? nullptr : contents.data.data();
  info.size = contents.data.size();
  return info;
}

bool ArchiveContentSource::Details(size_t index, std::vector<uint8_t>& out) {
  out.clear();
  if (index >= paths_.size()) return false;
  const std::u16string& path = paths_[index];
  uint64_t size = 0;
  // A folder passes with size 0; any other path must yield a data size, or the item is refused.
  if (!fs_.FolderExists(path) && !DepositDataSize(fs_, path, size)) return false;
  const std::unique_ptr<ItemDetailRecord> record = fs_.GetItemDetail(path);
  // An item without a record still gets a full header, only with empty type name, thumbnail and
  // icon.
  out = EncodeDepositDetails(record ? *record : ItemDetailRecord{}, size);
  return true;
}

bool ArchiveContentSource::Read(size_t index, uint64_t offset, uint8_t* out, uint64_t length) {
  // A short read counts as failure, so the caller never takes a partly filled buffer for content.
  return index < paths_.size() && fs_.ReadDepositAt(paths_[index], out, length, offset) == length;
}

namespace {

bool WriteItem(ArchiveFileSystem& fs, const PasteAction& action, DepositInfo& info) {
  if (action.isFolder) {
    // The trailing "\" makes the destination itself the folder; the deposit branch below passes
    // its path without one.
    if (!fs.CreateFolder(action.destination + u"\\")) return false;
    fs.SetItemDetail(action.destination, info);
    return true;
  }
  // A block may name a deposit below a folder it does not list: the folder is made first.
  if (!fs.CreateFolder(action.destination) || !WriteDeposit(fs, action.destination, info)) return false;
  // Set only once the item exists. The outcome of this call does not decide whether the item
  // counts as written.
  fs.SetItemDetail(action.destination, info);
  return true;
}

}  // namespace

const std::vector<uint8_t>* FindPayloadFormat(const DropPayload& payload, const char* format) {
  // The first entry of that name wins. The pointer returned leads into the payload and is valid
  // only as long as the payload is.
  for (const auto& [name, bytes] : payload.formats) {
    if (name == format) return &bytes;
  }
  return nullptr;
}

TransferError SplitDepositStreams(std::span<const uint8_t> bytes, size_t count, std::vector<DepositContents>& out) {
  out.clear();
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    DepositClipboardHeader header;
    // The streams lie end to end without a table, so each header has to be read to find the next.
    // With 10 and 20 data bytes and no pictures, the second starts at 188 and ends at 386.
    if (TransferError e = DecodeDepositClipboardHeader(bytes.subspan(at), header); e != TransferError::kNone) {
      return e;
    }
    const uint64_t size = header.StreamSize();
    // The first test catches a sum that wrapped: a data length of 2^64 - 100 plus 178 gives 78,
    // which is less than the data length.
    if (size < header.dataLength || size > bytes.size() - at) return TransferError::kTruncated;
    DepositContents contents;
    if (TransferError e = DecodeDepositContents(bytes.subspan(at, static_cast<size_t>(size)), contents);
        e != TransferError::kNone) {
      return e;
    }
    out.push_back(contents);
    at += static_cast<size_t>(size);
  }
  return TransferError::kNone;
}

TransferError SplitShellStreams(const std::vector<FileDescriptor>& items, std::span<const uint8_t> bytes,
                                std::vector<std::span<const uint8_t>>& out) {
  out.clear();
  // Starts as an index no item has; the loop leaves the last item that is not a folder.
  size_t lastDeposit = items.size();
  for (size_t i = 0; i < items.size(); ++i) {
    if ((items[i].attributes & kFolderBit) == 0) lastDeposit = i;
  }
  size_t at = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const FileDescriptor& item = items[i];
    if (item.attributes & kFolderBit) {
      // A folder takes no bytes, but its empty entry keeps the list in step with `items`.
      out.emplace_back();
      continue;
    }
    uint64_t size = item.size;
    if ((item.flags & kHasSizeFlag) == 0) {
      // Only the last deposit may lack a size, because the rest of the bytes can then only be its
      // own. With 30 bytes and a first size of 10, it gets 20.
      if (i != lastDeposit) return TransferError::kTruncated;
      size = bytes.size() - at;
    }
    if (size > bytes.size() - at) return TransferError::kTruncated;
    out.push_back(bytes.subspan(at, static_cast<size_t>(size)));
    at += static_cast<size_t>(size);
  }
  return TransferError::kNone;
}

PasteEntryKind ArchivePasteTree::Kind(std::u16string_view path) {
  if (fs_.FolderExists(path)) return PasteEntryKind::kFolder;
  if (fs_.Exists(path, CDepositPath::kModeAbsolute)) return PasteEntryKind::kDeposit;
  return PasteEntryKind::kNone;
}

DepositPasteOutcome PasteDepositsFromPayload(ArchiveFileSystem& fs, const DepositPasteInput& input) {
  DepositPasteOutcome outcome;
  PasteBlock block = PasteBlock::kArchive;
  const std::vector<uint8_t>* descriptor = FindPayloadFormat(input.payload, kFormatDepositDescriptor);
  const std::vector<uint8_t>* contents = FindPayloadFormat(input.payload, kFormatDepositContents);
  // The descriptor alone decides. An archive descriptor without contents does not fall back to the
  // shell formats; its content is streamed instead.
  if (descriptor == nullptr) {
    block = PasteBlock::kShell;
    descriptor = FindPayloadFormat(input.payload, kFormatShellDescriptor);
    contents = FindPayloadFormat(input.payload, kFormatShellContents);
  }
  if (descriptor == nullptr) return outcome;
  outcome.offered = true;

  // Contents in the payload take precedence over the source. If both are missing, this stays null
  // and Decode refuses any block that has items.
  IDepositContentSource* streamed = block == PasteBlock::kArchive && contents == nullptr ? input.contents : nullptr;
  Decoded decoded;
  if (!Decode(block, *descriptor, contents, streamed != nullptr, decoded)) return outcome;  // nothing written

  // Used when the caller supplies no answers: each question is answered with cancel, so nothing is
  // replaced without consent.
  struct NoQuestions : IPasteAnswers {
    ReplaceAnswer ConfirmFolderReplace(std::u16string_view) override { return ReplaceAnswer::kCancel; }
    ReplaceAnswer ConfirmDepositReplace(std::u16string_view, const FileDescriptor&) override {
      return ReplaceAnswer::kCancel;
    }
  } noQuestions;
  PasteRequest request;
  request.block = block;
  request.target = std::u16string(input.target);
  request.items = decoded.items;
  request.sourceFolder = input.sourceFolder;
  request.move = input.move;
  request.copyPrefix = input.copyPrefix;
  if (block == PasteBlock::kArchive) {
    // A program's descriptor counts the whole stream (header, thumbnail and icon too); its header holds the
    // deposit's own size.
    request.depositSize = [&](size_t index) -> uint64_t {
      // The lambda refers to locals of this function, so the request must not be kept beyond it.
      if (!streamed) return decoded.archive[index].header.dataLength;
      std::vector<uint8_t> bytes;
      DepositContents details;
      if (streamed->Details(index, bytes) && DecodeDepositDetails(bytes, details) == TransferError::kNone) {
        return details.header.dataLength;
      }
      // When the details cannot be fetched or decoded, the descriptor's size serves as the
      // fallback.
      return decoded.items[index].size;
    };
  }
  ArchivePasteTree tree(fs);
  outcome.plan = PlanPaste(request, tree, input.answers ? *input.answers : noQuestions);
  // Still before any write; the caller finds the reason in outcome.plan.
  if (outcome.plan.cancelled || outcome.plan.refused) return outcome;

  const auto stopped = [&] { return input.stop && input.stop->load(); };
  fs.progressPercent = 0;
  fs.progressDone = 0;
  uint64_t total = decoded.items.size();
  // A streamed paste counts bytes (as the descriptors give them), so a big deposit moves the bar too.
  if (streamed) {
    // Each item counts one step besides its bytes: sizes of 100, 200 and 300 give a total of 603.
    for (const FileDescriptor& item : decoded.items) total += item.size;
  }
  fs.progressTotal = total;
  for (const PasteAction& action : outcome.plan.actions) {
    if (stopped()) {
      outcome.stopped = true;
      return outcome;
    }
    if (action.kind == PasteActionKind::kSkip) continue;
    const FileDescriptor& item = decoded.items[action.index];
    DepositInfo info = InfoFor(item, action.destination);
    if (streamed) {
      // One buffer per item, freed at the end of the round; `info` points into it until the write
      // below is done.
      StreamedItem got;
      bool ok = streamed->Details(action.index, got.bytes) &&
                DecodeDepositDetails(got.bytes, got.details) == TransferError::kNone;
      if (ok) {
        TakeStreamDetails(info, got.details);
        // The size is taken from the stream's header, since the descriptor's figure includes
        // header and pictures.
        info.size = action.isFolder ? 0 : got.details.header.dataLength;
        const auto read = [&](uint64_t offset, uint8_t* out, uint64_t length) {
          // Returning false alone would look like a read error. Setting the flag as well lets the
          // code after the write leave instead of counting a failed item.
          if (stopped()) return outcome.stopped = true, false;
          if (!streamed->Read(action.index, offset, out, length)) return false;
          fs.ProgressStep(length);
          return true;
        };
        // A folder never uses `read`. For a deposit the steps run in order and each needs the one
        // before; the comma expression makes the details call count as success.
        ok = action.isFolder ? WriteItem(fs, action, info)
                             : fs.CreateFolder(action.destination) &&
                                   fs.ReplaceDepositFrom(action.destination, info, read) &&
                                   (fs.SetItemDetail(action.destination, info), true);
      }
      // A stop inside a deposit leaves no part of it: its new chain is let go.
      if (outcome.stopped) return outcome;
      fs.ProgressStep(1);
      // A failed item does not end the paste; the loop goes on with the next one.
      ok ? ++outcome.written : ++outcome.failed;
      if (ok && input.stored) input.stored(info.size);
      continue;
    }
    // Declared outside the branches because `info` may point into its vectors until WriteItem
    // returns.
    ShellItemDetails details;
    std::span<const uint8_t> data;
    if (block == PasteBlock::kArchive) {
      const DepositContents& c = decoded.archive[action.index];
      // A folder's stream carries a placeholder byte, which must not be taken for content.
      if (!action.isFolder) data = c.data;
      TakeStreamDetails(info, c);
    } else {
      data = decoded.shell[action.index];
      // A caller's own function replaces the built-in thumbnail step completely, type name and
      // icon included.
      details = input.shellDetails ? input.shellDetails(action.destination, data)
                                   : PictureThumbnailOnly(fs, action.destination, data);
      info.typeName = details.typeName;
      info.thumbnail = details.thumbnail.empty() ? nullptr : details.thumbnail.data();
      info.thumbnailLength = static_cast<uint32_t>(details.thumbnail.size());
      info.icon = details.icon.empty() ? nullptr : details.icon.data();
      info.iconLength = static_cast<uint32_t>(details.icon.size());
    }
    info.data = data.empty() ? nullptr : data.data();
    info.size = action.isFolder ? 0 : data.size();
    if (WriteItem(fs, action, info)) {
      ++outcome.written;
      if (input.stored) input.stored(info.size);
    } else {
      ++outcome.failed;
    }
  }
  // Says that every action was gone through, not that each succeeded: `failed` may still be above
  // zero.
  outcome.ok = true;
  return outcome;
}
