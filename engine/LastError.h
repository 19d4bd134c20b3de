#pragma once
#include <cstdint>

// The engine reports a failure as a false or zero result plus a string id that the user interface turns into a
// message from the language library. The id lives per thread, so the archive worker and the UI never mix them.
void SetLastErrorId(uint32_t id);
uint32_t GetLastErrorId();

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
