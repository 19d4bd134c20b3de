/*
 * Wipes the password on destruction with explicit_bzero, which is not optimised away as a plain
 * memset may be.
 */
#include "app/worker/PasswordRequest.h"

#include <string.h>

PasswordRequest::~PasswordRequest() { explicit_bzero(password_.data(), password_.size() * sizeof(char16_t)); }
