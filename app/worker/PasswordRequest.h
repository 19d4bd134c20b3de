#pragma once
// The new password that the password change hands the worker; its units are wiped when it is destroyed.
#include <string>

class PasswordRequest {
 public:
  explicit PasswordRequest(std::u16string password) : password_(std::move(password)) {}
  ~PasswordRequest();
  PasswordRequest(const PasswordRequest&) = delete;
  PasswordRequest& operator=(const PasswordRequest&) = delete;

  const std::u16string& Password() const { return password_; }

 private:
  std::u16string password_;
};
