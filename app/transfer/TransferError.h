#pragma once
// Why a transfer block from another process was refused.
enum class TransferError {
  kNone,
  kTruncated,          // shorter than its fixed part or than its counts and lengths claim
  kUnterminatedText,   // a name or type name without its terminator inside its field
  kInvalidName,        // a name that would leave the target folder, or names a reserved deposit
  kBadMarker,
  kTooLong,            // a name that does not fit its field (writing)
  kBadIndex,           // an item index out of order, repeated or beyond the items
  kTooLarge,           // a length above what the reader takes
};
