/*
 * Turns a failure code into a message id by scanning a fixed table of pairs and stopping at the
 * first exact match.
 */
#include "app/archive/OpenFailureMessage.h"

#include <array>
#include <utility>

uint32_t ArchiveOpenFailure(std::string_view code) {
  // The 18 has to match the rows: one row more does not compile, and a spare slot would pair an
  // empty code with 0, the same answer an unlisted code gets.
  static constexpr std::array<std::pair<std::string_view, uint32_t>, 18> kTable{{
      {"FAIL_WRONG_CHECKCODE", 230},
      {"FAIL_WRONG_REQUEST_INFORMATION", 236},
      {"FAIL_CAN_NOT_CREATE_OPEN", 495},
      {"FAIL_CAN_NOT_CREATE_LOCK", 496},
      {"FAIL_WRONG_OPEN_KEY", 569},
      {"FAIL_CAN_NOT_AUTHEN", 498},
      {"FAIL_CAN_NOT_REMOVE_LOCK", 499},
      {"FAIL_CAN_NOT_LOCK", 525},
      {"FAIL_CAN_NOT_UNLOCK", 507},
      {"FAIL_LOCK_NOT_EXIST", 494},
      {"FAIL_EXCEED_MAX_DAILY_AUTHEN_TRY", 144},
      {"FAIL_EXCEED_MAX_DAILY_LOCK_PSW_TRY", 143},
      {"FAIL_EXCEED_MAX_TOTAL_UNLOCK_PSW_TRY", 522},
      {"FAIL_ARCHIVE_HAS_BEEN_LOCKED", 481},
      {"FAIL_CREATE_LOCK_ALREADY_EXIST", 482},
      {"FAIL_AUTHENVER_NOT_SUPPORT", 510},
      {"FAIL_SERVER_NOT_CONNECTED", 527},
      {"FAIL_CAN_NOT_REQUEST_SERVER", 542},
  }};
  for (const auto& [name, id] : kTable)
    if (name == code) return id;
  return 0;
}
