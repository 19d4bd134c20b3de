#pragma once
// A transfer on the clipboard or in a drag: every format of its TransferSource, each made only when a target
// asks for it. What a target sets on it goes back to the source.
#include "app/transfer/TransferSource.h"

#include <wx/dataobj.h>

#include <memory>
#include <string>
#include <vector>

class TransferDataObject : public wxDataObject {
 public:
  explicit TransferDataObject(std::shared_ptr<TransferSource> source);

  wxDataFormat GetPreferredFormat(Direction dir = Get) const override;
  size_t GetFormatCount(Direction dir = Get) const override;
  void GetAllFormats(wxDataFormat* formats, Direction dir = Get) const override;
  size_t GetDataSize(const wxDataFormat& format) const override;
  bool GetDataHere(const wxDataFormat& format, void* buf) const override;
  bool SetData(const wxDataFormat& format, size_t len, const void* buf) override;

  const std::shared_ptr<TransferSource>& Source() const { return source_; }

 private:
  // The size is asked for just before the bytes: one rendering serves both.
  const std::vector<uint8_t>* Rendered(const wxDataFormat& format) const;

  std::shared_ptr<TransferSource> source_;
  std::vector<std::string> formats_;
  mutable std::string renderedFormat_;
  mutable std::vector<uint8_t> rendered_;
  mutable bool renderedOk_ = false;
};

std::string FormatName(const wxDataFormat& format);
