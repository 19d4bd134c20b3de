#pragma once
// Deposits opened in external programs. Each deposit is copied into this run's private folder and opened
// with the desktop's program; its record stays tied to its archive, one per deposit. Changes come back when
// the program is returned to (CheckExternalEdits) and when the archive closes (WriteBackExternalEdits), each
// after the user agreed (573), and are read back from the archive before a copy is deleted.
//
// The caller runs these on the user-interface thread while the worker is idle. A copy is deleted only once the
// archive that holds its changes has reached the disk.
#include <functional>
#include <string>
#include <vector>

#include "app/external/ExternalEdit.h"
#include "app/external/ExternalPrompts.h"
#include "app/external/Launcher.h"
#include "app/external/PrivateTempFolder.h"

#include <atomic>
#include <functional>

class ArchiveFileSystem;

// A deposit copied out for an external program.
struct ExternalCopy {
  std::string tempPath;
  FileStamp stamp;
};

// Streams the deposit into a new file of `folder` in pieces, its digest taken on the way, so memory stays at
// one piece whatever its size. `step` gets the bytes of each piece; a raised `stop` ends it. False when the
// deposit cannot be read whole or the copy cannot be written; no partial copy is left.
bool ExtractExternalCopy(ArchiveFileSystem& fs, CPrivateTempFolder& folder, const std::u16string& archivePath,
                         ExternalCopy& out, const std::function<void(uint64_t)>& step = {},
                         const std::atomic<bool>* stop = nullptr);

class CExternalEdits {
 public:
  CExternalEdits(Launcher& launcher, ExternalPrompts& prompts, CPrivateTempFolder& folder)
      : m_launcher(launcher), m_prompts(prompts), m_folder(folder) {}

  // `archiveFile` names the open archive; `archivePath` is the deposit's absolute path in it. Failures are
  // shown; nothing is recorded unless the copy is whole and a program was started on it.
  void OpenDepositExternally(ArchiveFileSystem& fs, const std::u16string& archiveFile,
                             const std::u16string& archivePath);
  // "Open with" on a file; true when a program was started.
  bool ChooseOpenWithProgram(const std::string& file);
  // Writes back the copies of this archive that changed since they were last written or declined; the copies
  // stay open. The caller flushes the archive afterwards and tells MarkFlushed when that succeeded.
  void CheckExternalEdits(ArchiveFileSystem& fs, const std::u16string& archiveFile);
  // The archive reached the disk: what was written back from its copies is safe there, and each copy's note
  // says so (HomeMarks.h).
  void MarkFlushed(const std::u16string& archiveFile);
  // The archive is closing: writes back its changed copies, runs `flush` (which puts the archive on the disk),
  // and then deletes every copy that needs nothing more. When the flush failed, every copy whose changes are not
  // on the disk stays with its record and the user is told where it is (577). Copies that could not be written
  // back stay too, and so do those whose question nobody answered (a signal ended it): the next start offers
  // them. False when anything failed to be written back or the flush failed.
  bool WriteBackExternalEdits(ArchiveFileSystem& fs, const std::u16string& archiveFile,
                              const std::function<bool()>& flush);

  // The run ends without the close's write-back (a signal ended it) and the archive reached the disk: the copies
  // of this archive unchanged since they last matched their deposits hold nothing it lacks and go; the others
  // stay with their records, for the next start to offer. Nothing is asked.
  void DropCopiesHome(const std::u16string& archiveFile);

  const std::vector<ExternalEdit>& Records() const { return m_records; }

  // Where the copying out of an opening runs: `copy` there (the worker, off the UI thread), then `done` back
  // on this thread with its result. Without a runner the copy runs at once.
  using CopyStep = std::function<bool(ExternalCopy& out, const std::function<void(uint64_t)>& step,
                                      const std::atomic<bool>* stop)>;
  using CopyRunner = std::function<void(const std::u16string& archivePath, CopyStep copy,
                                        std::function<void(bool copied, const ExternalCopy& result)> done)>;
  void SetCopyRunner(CopyRunner runner) { m_copyRunner = std::move(runner); }

 private:
  enum class Outcome { Gone, Unchanged, Declined, Written, Failed, Ignored, Abort, DepositGone, KeptReadOnly, Unanswered };
  Outcome WriteBack(ArchiveFileSystem& fs, ExternalEdit& record, bool closing);
  bool Launch(const std::string& path);
  void OpenCopy(const std::u16string& archiveFile, const std::u16string& archivePath, bool copied,
                const ExternalCopy& copy);
  void DeleteCopy(const std::string& path);

  Launcher& m_launcher;
  ExternalPrompts& m_prompts;
  CPrivateTempFolder& m_folder;
  std::vector<ExternalEdit> m_records;
  CopyRunner m_copyRunner;
};

// Writes `data` as the deposit's whole content, keeping its details: the new content is written before the
// old is let go, and read back to compare. False when anything failed (the old content then stays, unless
// the read-back differed).
bool WriteDepositContent(ArchiveFileSystem& fs, const std::u16string& archivePath, const std::vector<uint8_t>& data);
