#pragma once
#include <cstdint>

// The engine reports a failure as a false or zero result plus a string id that the user interface turns into a
// message from the language library. The id lives per thread, so the archive worker and the UI never mix them.
void SetLastErrorId(uint32_t id);
uint32_t GetLastErrorId();
// The system's error number behind the last failure of a file operation (0 when none was recorded); a message
// such as kIdsWriteFailed names it. Setting an id clears it.
void SetLastSystemError(int error);
int GetLastSystemError();
// Fails (false) with the id that fits the system's error: a full disk, a read-only file system, or a write
// error with that reason.
bool FailWithSystemError(int error);

// String ids the engine leaves in the last error.
inline constexpr uint32_t kIdsCannotOpenArchive = 244;
inline constexpr uint32_t kIdsCannotCreateDeposit = 274;
inline constexpr uint32_t kIdsAuthenticateFailed = 387;
inline constexpr uint32_t kIdsNotArchiveFormat = 467;
inline constexpr uint32_t kIdsDepositAlreadyExists = 469;
inline constexpr uint32_t kIdsNameTooLong = 544;
inline constexpr uint32_t kIdsInvalidArchiveHeader = 549;
inline constexpr uint32_t kIdsInvalidFolderEntry = 550;
inline constexpr uint32_t kIdsInvalidThumb = 551;
inline constexpr uint32_t kIdsArchiveCutOff = 720;         // the file is shorter than its header and table say
inline constexpr uint32_t kIdsClusterPastEnd = 721;        // a cluster in use lies past the end of the file
inline constexpr uint32_t kIdsArchiveReadOnly = 722;       // opened read only: nothing may change
inline constexpr uint32_t kIdsJournalNeedsReplay = 723;    // read only, with a journal to apply first
inline constexpr uint32_t kIdsDiskFull = 724;
inline constexpr uint32_t kIdsWriteFailed = 725;           // with the system's reason
inline constexpr uint32_t kIdsJournalUnusable = 726;       // the journal's path is a folder, a link or unreadable
inline constexpr uint32_t kIdsBelowMinimumSize = 727;
inline constexpr uint32_t kIdsNameUnusable = 728;
inline constexpr uint32_t kIdsCutOffReadOnly = 791;        // read only because the file is cut off
inline constexpr uint32_t kIdsFolderListingUnreadable = 795;  // a change inside a folder whose listing is damaged
inline constexpr uint32_t kIdsRootListingDamaged = 797;       // opened read only: the root listing does not parse
inline constexpr uint32_t kIdsRootListingReadOnly = 798;      // a change refused on such an archive
inline constexpr uint32_t kIdsLostClustersKept = 799;         // the lost clusters are kept: a folder lost its listing
