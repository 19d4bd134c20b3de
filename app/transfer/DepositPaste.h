#pragma once
// Operation 3 on the plain bytes of a drop or of the clipboard: deposits of a program's transfer
// ("CFCFX_FILEDESCRIPTOR") or virtual files ("FileGroupDescriptorW"), planned first, then written. Disk files
// (a uri list) go to the import instead and are not handled here.
#include "app/transfer/PastePlanner.h"
#include "app/worker/DropRequest.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class ArchiveFileSystem;
struct DepositContents;
struct DepositInfo;

const std::vector<uint8_t>* FindPayloadFormat(const DropPayload& payload, const char* format);

// The "CFCFX_FILECONTENTS" bytes hold each item's stream in item order; each stream is sized by its header.
TransferError SplitDepositStreams(std::span<const uint8_t> bytes, size_t count, std::vector<DepositContents>& out);
// The "FileContents" bytes hold each deposit's content in item order (nothing for a folder), sized by its
// descriptor. Only the last deposit may come without a size: it takes the rest.
TransferError SplitShellStreams(const std::vector<FileDescriptor>& items, std::span<const uint8_t> bytes,
                                std::vector<std::span<const uint8_t>>& out);

// Type name, thumbnail and icon of a virtual file, which brings none of its own.
struct ShellItemDetails {
  std::u16string typeName;
  std::vector<uint8_t> thumbnail;
  std::vector<uint8_t> icon;
};
using ShellDetailMaker = std::function<ShellItemDetails(std::u16string_view destination, std::span<const uint8_t> data)>;

// The bytes of a paste's items when the payload carries only their descriptors: a transfer of this process,
// read through the engine, or one of another program of ours, read through the transfer's channel.
class IDepositContentSource {
 public:
  virtual ~IDepositContentSource() = default;
  // Item `index`'s details in the EncodeDepositDetails form (the header names the data's size).
  virtual bool Details(size_t index, std::vector<uint8_t>& out) = 0;
  // Exactly `length` bytes of its data from `offset`.
  virtual bool Read(size_t index, uint64_t offset, uint8_t* out, uint64_t length) = 0;
};

// A transfer of this process: item i is the deposit or folder at `paths[i]` of `fs`, read on the worker.
class ArchiveContentSource : public IDepositContentSource {
 public:
  ArchiveContentSource(ArchiveFileSystem& fs, std::vector<std::u16string> paths) : fs_(fs), paths_(std::move(paths)) {}
  bool Details(size_t index, std::vector<uint8_t>& out) override;
  bool Read(size_t index, uint64_t offset, uint8_t* out, uint64_t length) override;

 private:
  ArchiveFileSystem& fs_;
  std::vector<std::u16string> paths_;
};

struct DepositPasteInput {
  std::u16string_view target;
  const DropPayload& payload;
  // This process's transfer of the open archive, when the payload names one (see PasteRequest).
  std::optional<std::u16string> sourceFolder;
  bool move = false;
  std::u16string copyPrefix = u"Copy";
  IPasteAnswers* answers = nullptr;
  ShellDetailMaker shellDetails;  // none: a picture thumbnail from the content, nothing else
  const std::atomic<bool>* stop = nullptr;
  // Where the program's block's items come from when the payload carries no "CFCFX_FILECONTENTS"; the
  // deposits are then copied in pieces, stop tested between them.
  IDepositContentSource* contents = nullptr;
  // Hears the bytes of each item written (a long paste takes its checkpoints there).
  std::function<void(uint64_t bytes)> stored;
};

struct DepositPasteOutcome {
  bool offered = false;  // the payload had a block this paste takes
  bool ok = false;       // false: unreadable block or contents, a Cancel, a refused move, or a stop
  PastePlan plan;
  size_t written = 0;
  size_t failed = 0;  // engine writes that failed; the last error is the engine's
  uint32_t messageId = 0;
  bool stopped = false;

  // Only then may a move remove its sources.
  bool EverythingWritten() const { return ok && plan.WritesEverything() && failed == 0; }
};

DepositPasteOutcome PasteDepositsFromPayload(ArchiveFileSystem& fs, const DepositPasteInput& input);

// What the engine is given for a deposit of a program's block written at `destination`: the descriptor's
// attributes and times, the stream's type name, thumbnail, icon and data (views into `contents`).
DepositInfo DepositInfoOf(const FileDescriptor& item, const DepositContents& contents,
                          const std::u16string& destination);

// The archive seen by the planner.
class ArchivePasteTree : public IPasteTree {
 public:
  explicit ArchivePasteTree(ArchiveFileSystem& fs) : fs_(fs) {}
  PasteEntryKind Kind(std::u16string_view path) override;

 private:
  ArchiveFileSystem& fs_;
};
