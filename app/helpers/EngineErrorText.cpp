/*
 * Turns engine error ids into messages for the user. EngineErrorText fills one message with its
 * reason, and the other functions choose which id and system error to give it. Once a write has
 * failed and the volume needs its journal replayed, the reason stored in the volume goes before
 * the thread's last error, which may only be a later refusal.
 */
#include "app/helpers/EngineErrorText.h"

#include <cstring>

#include "engine/base/LastError.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/VolumeJournal.h"
#include "engine/volume/VolumeRewrite.h"
#include "platform/LanguageLibrary.h"
#include "platform/MessageFormat.h"
#include "resources/resource.h"

namespace {

// The volume is tested here, so callers may use fs.volume once this returned true.
bool AfterFailedWrite(const ArchiveFileSystem& fs) { return fs.IsOpen() && fs.volume && fs.volume->NeedsReplay(); }

// The failures a write leaves: the first one's own, and the refusals of every change after it.
bool IsWriteFailure(uint32_t id) { return id == kIdsDiskFull || id == kIdsWriteFailed || id == kIdsArchiveNeedsReplay; }

}  // namespace

std::u16string EngineErrorText(uint32_t id, int systemError)
{
    const std::u16string pattern = LoadResourceText(id);
    if (pattern.empty()) return u"error " + Utf8ToUtf16(std::to_string(id));
    // The message of a rewrite without room names the size it needs, not a reason.
    if (id == kIdsNoRoomForRewrite)
        return FormatMessageText(pattern, {MessageArg(FormatByteSize(LastRewriteRoomNeeded(), 2))});
    // Zero means that no system error is known, so strerror is not asked for a text that would
    // read like success.
    const std::string reason = systemError ? std::strerror(systemError) : "unknown reason";
    return FormatMessageText(pattern, {MessageArg(Utf8ToUtf16(reason))});
}

std::u16string LastEngineErrorText()
{
    const uint32_t id = GetLastErrorId();
    return id ? EngineErrorText(id, GetLastSystemError()) : std::u16string();
}

std::u16string ArchiveFailureReason(const ArchiveFileSystem& fs)
{
    if (AfterFailedWrite(fs) && fs.volume->ReplayReasonId() != 0)
        return EngineErrorText(fs.volume->ReplayReasonId(), fs.volume->ReplayReasonError());
    const std::u16string text = LastEngineErrorText();
    // Keeps the reason from being empty when the thread has no last error.
    return text.empty() ? EngineErrorText(kIdsCannotCreateDeposit, 0) : text;
}

std::u16string WriteFailureText(const ArchiveFileSystem& fs, uint32_t id)
{
    // The stored system error belongs to the last error only; any other id is worded with 0
    // instead of a foreign reason.
    const bool last = id == GetLastErrorId();
    if (AfterFailedWrite(fs) && (last || IsWriteFailure(id)))
        return FormatMessageText(LoadResourceText(IDS_ARCHIVE_WRITE_FAILED_OPEN),
                                 {MessageArg(fs.archivePath), MessageArg(ArchiveFailureReason(fs))});
    return IsWriteFailure(id) ? EngineErrorText(id, last ? GetLastSystemError() : 0) : std::u16string();
}

std::u16string ArchiveFailureText(const ArchiveFileSystem& fs, uint32_t id)
{
    // An empty text means `id` is no write failure, and its own message is used.
    const std::u16string written = WriteFailureText(fs, id);
    return written.empty() ? EngineErrorText(id, id == GetLastErrorId() ? GetLastSystemError() : 0) : written;
}
