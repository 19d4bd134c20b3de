#pragma once
// Where the properties pane's sidecar packets are parsed: the toolkit's parse grows faster than the packet,
// so the program does it on a thread of its own and the pane shows the result when it comes.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <exempi/xmp.h>

#include "app/sidecar/XmpNamespaceStandIns.h"
#include "app/sidecar/XmpPacketBounds.h"

// The outcome of one parse: a new object the receiver owns (null when the parse failed or was refused).
struct SidecarParse {
  XmpPtr xmp = nullptr;
  XmpPacketRefusal refusal = XmpPacketRefusal::kNone;
  XmpStandIns standIns;  // what writing the object back restores
};
using SidecarParsed = std::function<void(SidecarParse)>;

class ISidecarParser {
 public:
  virtual ~ISidecarParser() = default;
  // Parses the packet into a new object; `done` runs on the UI thread. A request that has not started when the
  // next one comes is dropped without its `done`.
  virtual void Parse(std::string packet, SidecarParsed done) = 0;
};

// Parses at once, on the caller's thread, before Parse returns.
std::unique_ptr<ISidecarParser> MakeInlineSidecarParser();

// Runs a task on the UI thread later; callable from any thread.
using UiPost = std::function<void(std::function<void()>)>;
using PacketParse = std::function<bool(XmpPtr, std::string_view, XmpPacketRefusal*, XmpStandIns*)>;
// Parses on one thread of its own, the newest request first; the results reach the UI thread through `post`.
// Its destructor waits for the parse in progress; a result not yet received is freed then.
std::unique_ptr<ISidecarParser> MakeSidecarParseThread(UiPost post, PacketParse parse = {});
