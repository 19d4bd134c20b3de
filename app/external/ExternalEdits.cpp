/*
 * Copies a deposit into a private temporary file, starts a program on it and brings changes in
 * that file back into the archive. Each successful opening adds a record to m_records, which ties
 * the copy to its archive and deposit and holds the stamp at which the two last matched. WriteBack
 * compares the copy with that stamp and decides what to ask and what to write. Written content
 * counts as unflushed until MarkFlushed is called for its archive. The closing pass therefore
 * flushes before it deletes copies, and after a failed flush it marks the record to be written
 * again.
 */
#include "app/external/ExternalEdits.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "app/external/FileStamps.h"
#include "app/external/HomeMarks.h"
#include <cryptopp/sha.h>
#include "app/helpers/FileChunks.h"
#include "engine/base/ArchiveTime.h"
#include "engine/base/DepositPath.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/tree/FolderTree.h"
#include "engine/volume/ArchiveVolume.h"
#include "resources/resource.h"

namespace {
// The deposit's size; false when there is no deposit at that absolute path.
bool DepositSize(ArchiveFileSystem& fs, const std::u16string& archivePath, uint64_t& size) {
  // The open check comes first because fs.root is used below. A folder at the path counts as no
  // deposit, and on failure size keeps the caller's value.
  if (!fs.IsOpen() || !fs.Exists(archivePath, CDepositPath::kModeAbsolute)) return false;
  DirectoryEntrySet entries;
  if (!GetEntryByPath(fs.root.get(), archivePath, entries) || entries.IsFolder()) return false;
  size = entries.Size();
  return true;
}
}  // namespace

// True means that the deposit was read back and matched data byte for byte, not just that the
// engine reported success. It says nothing about the disk, which the later flush has to reach.
bool WriteDepositContent(ArchiveFileSystem& fs, const std::u16string& archivePath, const std::vector<uint8_t>& data) {
  // Read before the content is replaced, so that creation time, type name, icon and thumbnail come
  // from the deposit as it was. detail has to outlive SetItemDetail, as info takes raw pointers
  // into it.
  const std::unique_ptr<ItemDetailRecord> detail = fs.GetItemDetail(archivePath);
  const uint8_t attributes = fs.GetAttributes(archivePath);
  DepositInfo info;
  info.data = data.data();
  info.size = data.size();
  info.attributes = attributes ? attributes : 0x20;
  info.lastWrite = info.lastAccess = ArchiveTimeNow();
  info.creation = detail ? detail->CreationTime() : info.lastWrite;
  // An empty vector may have a null data pointer, so an empty copy cuts the deposit to size 0
  // instead of passing info.
  const bool written = data.empty() ? fs.ResizeDeposit(archivePath, 0) : fs.ReplaceDeposit(archivePath, info);
  if (!written) return false;
  if (detail) {
    const std::u16string typeName = detail->TypeName();
    info.typeName = typeName;
    info.icon = detail->icon.data();
    info.iconLength = uint32_t(detail->icon.size());
    info.thumbnail = detail->thumbnail.data();
    info.thumbnailLength = uint32_t(detail->thumbnail.size());
    fs.SetItemDetail(archivePath, info);
  }
  std::vector<uint8_t> back;
  uint64_t size = 0;
  return DepositSize(fs, archivePath, size) && size == data.size() &&
         fs.ReadDeposit(archivePath, back) == data.size() && back == data;
}

void CExternalEdits::OpenDepositExternally(ArchiveFileSystem& fs, const std::u16string& archiveFile,
                                           const std::u16string& archivePath) {
  // One record per deposit: a second opening brings the first copy's changes home and shows that copy again.
  auto same = std::find_if(m_records.begin(), m_records.end(), [&](const ExternalEdit& r) {
    return r.archiveFile == archiveFile && r.archivePath == archivePath;
  });
  if (same != m_records.end()) {
    FileStamp stamp;
    // Without a readable copy there is nothing to bring home: the record is dropped and a fresh
    // copy is made below.
    if (StatFile(same->tempPath, stamp)) {
      // After a declined or failed write back the copy opens again with the user's changes still
      // in it.
      const Outcome outcome = WriteBack(fs, *same, false);
      if (outcome != Outcome::Abort && outcome != Outcome::DepositGone && outcome != Outcome::Unanswered)
        Launch(same->tempPath);
      return;
    }
    m_records.erase(same);
  }

  // The copying and what follows it are separate functions so that a runner can carry them out
  // later. fs, m_folder and this object must outlive both; the paths are captured by value because
  // the caller's strings may be gone by then.
  CopyStep copy = [&fs, &folder = m_folder, archivePath](ExternalCopy& out, const std::function<void(uint64_t)>& step,
                                                        const std::atomic<bool>* stop) {
    return ExtractExternalCopy(fs, folder, archivePath, out, step, stop);
  };
  auto done = [this, archiveFile, archivePath](bool copied, const ExternalCopy& result) {
    OpenCopy(archiveFile, archivePath, copied, result);
  };
  if (m_copyRunner) {
    m_copyRunner(archivePath, std::move(copy), std::move(done));
    return;
  }
  ExternalCopy result;
  const bool copied = copy(result, {}, nullptr);
  done(copied, result);
}

// A copy gets its record only after a program has started. A refused or failed launch deletes the
// copy instead.
void CExternalEdits::OpenCopy(const std::u16string& archiveFile, const std::u16string& archivePath, bool copied,
                              const ExternalCopy& copy) {
  if (!copied) {
    m_prompts.ShowFailure(IDS_FILE_TO_OPEN_INVALID, IDS_OPEN_FILE_FAIL);
    return;
  }
  const std::string& tempPath = copy.tempPath;
  if (m_launcher.WouldRun(tempPath) && !m_prompts.AskOpenRunnable(archivePath)) {
    DeleteCopy(tempPath);
    return;
  }
  if (!Launch(tempPath)) {
    DeleteCopy(tempPath);
    return;
  }
  // The same stamp serves as written and lastAsked, so an untouched copy counts as unchanged and
  // the first real change is asked about.
  m_records.push_back(ExternalEdit{archiveFile, archivePath, tempPath, copy.stamp, copy.stamp});
}

bool ExtractExternalCopy(ArchiveFileSystem& fs, CPrivateTempFolder& folder, const std::u16string& archivePath,
                         ExternalCopy& out, const std::function<void(uint64_t)>& step,
                         const std::atomic<bool>* stop) {
  constexpr uint64_t kPiece = 4 << 20;
  out = {};
  uint64_t size = 0;
  if (!DepositSize(fs, archivePath, size)) return false;
  const int fd = folder.CreateFile(archivePath, out.tempPath);
  if (fd < 0) return false;
  CryptoPP::SHA256 hash;
  // The buffer is no larger than the deposit: 10 MiB are copied as 4, 4 and 2 MiB. A deposit of 0
  // bytes skips the loop and gets the digest of no data.
  std::vector<uint8_t> piece(static_cast<size_t>(std::min(size, kPiece)));
  bool ok = true;
  for (uint64_t at = 0; ok && at < size;) {
    const uint64_t want = std::min<uint64_t>(piece.size(), size - at);
    // stop is looked at before each piece. A short read fails the copy just as a failed write
    // does.
    ok = !(stop && stop->load()) && fs.ReadDepositAt(archivePath, piece.data(), want, at) == want &&
         WriteFileChunked(fd, piece.data(), want);
    if (!ok) break;
    hash.Update(piece.data(), want);
    at += want;
    if (step) step(want);
  }
  const bool closed = close(fd) == 0;
  // The result of close counts because a write error may show only there. On failure the file is
  // removed and out cleared, so the caller gets no path to a partial copy.
  if (!ok || !closed || !StatFile(out.tempPath, out.stamp) || out.stamp.size != size) {
    folder.RemoveCopy(out.tempPath);
    out = {};
    return false;
  }
  hash.Final(out.stamp.digest.data());
  return true;
}

// A missing default program is not yet a failure: the user may choose one, and that result becomes
// the result of the launch.
bool CExternalEdits::Launch(const std::string& path) {
  std::string error;
  switch (m_launcher.OpenWithDefault(path, error)) {
    case LaunchResult::Started:
      return true;
    case LaunchResult::NoProgram:
      return ChooseOpenWithProgram(path);
    default:
      m_prompts.ShowFailure(IDS_OPEN_FILE_FAIL, IDS_OPEN_FILE_FAIL);
      return false;
  }
}

bool CExternalEdits::ChooseOpenWithProgram(const std::string& file) {
  if (file.empty()) return false;
  FileStamp stamp;
  if (!StatFile(file, stamp)) {
    m_prompts.ShowFailure(IDS_TEMP_FILE_INVALID, IDS_FILE_CAN_NOT_OPEN);
    return false;
  }
  std::string error;
  switch (m_launcher.OpenWithChosen(file, error)) {
    case LaunchResult::Started:
      return true;
    // Cancelling shows no message, but it still returns false, so a newly made copy is deleted by
    // OpenCopy.
    case LaunchResult::Cancelled:
      return false;
    case LaunchResult::NoProgram:
      m_prompts.ShowFailure(IDS_CANNOT_SHOW_APPLICATION_DIALOG, IDS_OPEN_FILE_FAIL);
      return false;
    default:
      m_prompts.ShowFailure(IDS_CANNOT_EXECUTE_APPLICATION, IDS_OPEN_FILE_FAIL, Utf8ToUtf16(error));
      return false;
  }
}

// Goes from cheap checks to costly ones: time and size, then the digest, then the question. The
// loop is there for Retry, which starts over with a new stamp. With rewrite set, the unchanged and
// declined checks and the question are skipped, but the copy must still be readable and the
// deposit present.
CExternalEdits::Outcome CExternalEdits::WriteBack(ArchiveFileSystem& fs, ExternalEdit& record, bool closing) {
  for (;;) {
    FileStamp now;
    if (!StatFile(record.tempPath, now)) {
      // Only a missing file ends here. After another error the read is tried, and if that fails
      // too the user is asked.
      if (errno == ENOENT) return Outcome::Gone;
    } else if (!record.rewrite && now.size == record.written.size && now.modifiedNs == record.written.modifiedNs) {
      return Outcome::Unchanged;
    }
    std::vector<uint8_t> data;
    if (!ReadWholeFile(record.tempPath, data, now)) {
      switch (m_prompts.AskInUse(record.archivePath, Utf8ToUtf16(record.tempPath))) {
        case InUseAnswer::Retry:
          continue;
        case InUseAnswer::Ignore:
          return Outcome::Ignored;
        default:
          return Outcome::Abort;
      }
    }
    if (!record.rewrite && now.digest == record.written.digest && now.size == record.written.size) {
      // With the new time recorded, the next check can stop at time and size without reading the
      // file.
      record.written.modifiedNs = now.modifiedNs;  // touched, not changed
      return Outcome::Unchanged;
    }
    // A read-only archive cannot take the changes: asking would only end in a failed write. Said once; the
    // copy stays for the user, and the next start offers it with the other copies left behind.
    if (fs.IsOpen() && fs.volume->readOnly) {
      if (!record.readOnlyTold)
        m_prompts.ShowFailure(IDS_EXTERNAL_READ_ONLY_KEPT, 0, record.archivePath, Utf8ToUtf16(record.tempPath));
      record.readOnlyTold = true;
      return Outcome::KeptReadOnly;
    }
    // A version declined once is not asked about again until the copy's content changes. Closing
    // asks once more, because the closing pass deletes a declined copy.
    if (!record.rewrite && !closing && now.digest == record.lastAsked.digest && now.size == record.lastAsked.size)
      return Outcome::Declined;
    // What the user already chose to keep is written again unasked.
    if (!record.rewrite) {
      const WriteBackAnswer answer = m_prompts.AskWriteBack(record.archivePath);
      // Nobody answered: the copy stays with its record, as a signal's close keeps every changed copy.
      if (answer == WriteBackAnswer::Unanswered) return Outcome::Unanswered;
      if (answer == WriteBackAnswer::Decline) {
        record.lastAsked = now;
        return Outcome::Declined;
      }
    }
    uint64_t size = 0;
    // Looked up only now, so an unchanged or declined copy of a deleted deposit raises no message.
    if (!DepositSize(fs, record.archivePath, size)) {
      m_prompts.ShowFailure(IDS_EXTERNAL_DEPOSIT_DELETED, 0, record.archivePath, Utf8ToUtf16(record.tempPath));
      return Outcome::DepositGone;
    }
    if (!WriteDepositContent(fs, record.archivePath, data)) {
      m_prompts.ShowFailure(IDS_EXTERNAL_WRITE_BACK_FAILED, 0, record.archivePath, Utf8ToUtf16(record.tempPath));
      return Outcome::Failed;
    }
    record.written = record.lastAsked = now;
    record.unflushed = true;
    // An earlier mark names the previous content, so MarkFlushed has to write a new one after the
    // next flush.
    record.homeMarked = false;
    record.rewrite = false;
    return Outcome::Written;
  }
}

// Abort ends the round; after other outcomes the next copy is checked. No record is removed here,
// even when its copy is gone.
void CExternalEdits::CheckExternalEdits(ArchiveFileSystem& fs, const std::u16string& archiveFile) {
  for (size_t i = 0; i < m_records.size(); ++i) {
    if (m_records[i].archiveFile != archiveFile) continue;
    const Outcome outcome = WriteBack(fs, m_records[i], false);
    if (outcome == Outcome::Abort) return;
  }
}

void CExternalEdits::MarkFlushed(const std::u16string& archiveFile) {
  for (ExternalEdit& record : m_records) {
    if (record.archiveFile != archiveFile) continue;
    record.unflushed = false;
    // The copy as it last matched its deposit is on the disk now: left behind by a crash, it is not offered.
    if (!record.rewrite && !record.homeMarked) record.homeMarked = WriteHomeMark(record.tempPath, record.written);
  }
}

// The order matters: all write backs, then one flush for them, then the deletions. If the flush
// fails, the copy may be the only place that still holds the edit.
bool CExternalEdits::WriteBackExternalEdits(ArchiveFileSystem& fs, const std::u16string& archiveFile,
                                            const std::function<bool()>& flush) {
  bool ok = true;
  // The records done with, and whether their copies go; in descending order, so that erasing keeps the
  // positions of those still to come.
  std::vector<std::pair<size_t, bool>> done;
  // The most recently opened first.
  for (size_t i = m_records.size(); i-- > 0;) {
    if (m_records[i].archiveFile != archiveFile) continue;
    const Outcome outcome = WriteBack(fs, m_records[i], true);
    // The records not yet reached keep their copies, while those already handled are still flushed
    // and cleaned up below.
    if (outcome == Outcome::Abort || outcome == Outcome::DepositGone) break;
    if (outcome == Outcome::Failed) {
      ok = false;
      continue;
    }
    if (outcome == Outcome::Unanswered) continue;
    // Ignored and read-only copies lose their record but stay as files. Unchanged, written and
    // declined ones are deleted.
    done.emplace_back(i, outcome != Outcome::Gone && outcome != Outcome::Ignored && outcome != Outcome::KeptReadOnly);
  }
  const bool flushed = flush();
  for (const auto& [i, deleteCopy] : done) {
    const ExternalEdit& record = m_records[i];
    // unflushed may stem from an earlier check, so a record found unchanged in this pass is kept
    // here too.
    if (!flushed && record.unflushed) {
      m_prompts.ShowFailure(IDS_EXTERNAL_WRITE_BACK_FAILED, 0, record.archivePath, Utf8ToUtf16(record.tempPath));
      // Once reopened, the archive holds what its journal kept, which may be the deposit before this edit.
      m_records[i].rewrite = true;
      continue;
    }
    if (deleteCopy) DeleteCopy(record.tempPath);
    m_records.erase(m_records.begin() + std::ptrdiff_t(i));
  }
  // This reaches the records that remain, such as failed or unanswered ones, whose earlier writes
  // went to the disk with this flush.
  if (flushed) MarkFlushed(archiveFile);
  m_folder.RemoveIfEmpty();
  return ok && flushed;
}

// Asks nothing and reads no content: time and size alone tell whether a copy still matches.
// Unflushed and rewrite records are passed over, since the disk may lack their content. Walking
// from the end keeps the positions still to come valid, and an unchanged copy that cannot be
// removed keeps its record.
void CExternalEdits::DropCopiesHome(const std::u16string& archiveFile) {
  for (size_t i = m_records.size(); i-- > 0;) {
    const ExternalEdit& record = m_records[i];
    if (record.archiveFile != archiveFile || record.unflushed || record.rewrite) continue;
    FileStamp now;
    const bool unchanged = StatFile(record.tempPath, now) && now.size == record.written.size &&
                           now.modifiedNs == record.written.modifiedNs;
    if ((unchanged && m_folder.RemoveCopy(record.tempPath)) || (!unchanged && errno == ENOENT))
      m_records.erase(m_records.begin() + std::ptrdiff_t(i));
  }
  m_folder.RemoveIfEmpty();
}

// A failed removal is shown to the user but not returned, so callers go on as if the copy were
// gone.
void CExternalEdits::DeleteCopy(const std::string& path) {
  if (!m_folder.RemoveCopy(path))
    m_prompts.ShowFailure(IDS_TEMP_FILE_NOT_DELETED, 0, Utf8ToUtf16(path));
}
