#pragma once
// What the dialog's rules ask of the archive, so they can be checked without a window.
#include <string_view>

class ArchiveFileSystem;

class IDepositLookup {
 public:
  virtual ~IDepositLookup() = default;
  // Absolute archive paths; a folder path may end in "\".
  virtual bool IsFolder(std::u16string_view path) = 0;
  virtual bool IsDeposit(std::u16string_view path) = 0;
};

class ArchiveDepositLookup : public IDepositLookup {
 public:
  explicit ArchiveDepositLookup(ArchiveFileSystem& fileSystem) : m_fs(fileSystem) {}
  bool IsFolder(std::u16string_view path) override;
  bool IsDeposit(std::u16string_view path) override;

 private:
  ArchiveFileSystem& m_fs;
};
