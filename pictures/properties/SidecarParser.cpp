/*
 * Parses a packet behind one interface in two ways: one calls back before Parse returns, the other
 * hands the packet to a worker thread. The threaded way has one request slot and one result slot
 * under a shared mutex instead of queues, so a newer request or result replaces the one still
 * waiting. The worker stores its result and then posts a task, which takes the result from the
 * slot and passes the object on to `done`.
 */
#include "pictures/properties/SidecarParser.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "app/sidecar/XmpSidecar.h"

namespace {

SidecarParse ParseInto(const PacketParse& parse, std::string_view packet) {
  SidecarParse out;
  out.xmp = xmp_new_empty();
  const bool ok = parse ? parse(out.xmp, packet, &out.refusal, &out.standIns)
                        : ParseXmpPacket(out.xmp, packet, &out.refusal, &out.standIns);
  if (!ok) {
    // Whatever a failed parse left in the object is not shown as if it were the sidecar.
    xmp_free(out.xmp);
    // The caller sees the failure by this null; the refusal reason set by the parse still goes out
    // with it.
    out.xmp = nullptr;
  }
  return out;
}

class CInlineSidecarParser : public ISidecarParser {
 public:
  void Parse(std::string packet, SidecarParsed done) override { done(ParseInto({}, packet)); }
};

class CSidecarParseThread : public ISidecarParser {
 public:
  CSidecarParseThread(UiPost post, PacketParse parse)
      : shared_(std::make_shared<Shared>()), post_(std::move(post)), parse_(std::move(parse)) {
    // Started in the body, when the other members are ready: Run uses the mutex, `wake_` and
    // `stop_` at once.
    thread_ = std::thread([this] { Run(); });
  }
  ~CSidecarParseThread() override {
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      stop_ = true;
      shared_->request.reset();
    }
    wake_.notify_one();
    thread_.join();
    // The toolkit still runs here; a posted task that comes later finds nothing.
    std::lock_guard<std::mutex> lock(shared_->mutex);
    // After the join no new result can appear, so an object still in the slot has no other owner.
    if (shared_->result && shared_->result->parse.xmp) xmp_free(shared_->result->parse.xmp);
    shared_->result.reset();
  }

  void Parse(std::string packet, SidecarParsed done) override {
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      shared_->request = Request{std::move(packet), std::move(done)};
    }
    wake_.notify_one();
  }

 private:
  struct Request {
    std::string packet;
    SidecarParsed done;
  };
  struct Result {
    SidecarParse parse;
    SidecarParsed done;
  };
  // What the thread and the posted tasks share; a task outliving the parser holds only a weak reference.
  struct Shared {
    std::mutex mutex;
    std::optional<Request> request;
    std::optional<Result> result;
  };

  void Run() {
    for (;;) {
      Request request;
      {
        std::unique_lock<std::mutex> lock(shared_->mutex);
        wake_.wait(lock, [this] { return stop_ || shared_->request; });
        if (stop_) return;
        request = std::move(*shared_->request);
        shared_->request.reset();
      }
      // Runs without the lock, so a Parse call meanwhile need not wait for this one to end.
      SidecarParse parse = ParseInto(parse_, request.packet);
      {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        // A result the UI thread has not taken yet is older than this one.
        if (shared_->result && shared_->result->parse.xmp) xmp_free(shared_->result->parse.xmp);
        shared_->result = Result{parse, std::move(request.done)};
      }
      post_([weak = std::weak_ptr<Shared>(shared_)] {
        const std::shared_ptr<Shared> shared = weak.lock();
        if (!shared) return;
        std::optional<Result> result;
        {
          std::lock_guard<std::mutex> lock(shared->mutex);
          // With two results stored before a task ran, the first task takes the newer one and the
          // second finds the slot empty.
          result.swap(shared->result);
        }
        // Called after the lock is released, so `done` may itself ask for another parse.
        if (result) result->done(result->parse);
      });
    }
  }

  std::shared_ptr<Shared> shared_;
  UiPost post_;
  PacketParse parse_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<ISidecarParser> MakeInlineSidecarParser() { return std::make_unique<CInlineSidecarParser>(); }

std::unique_ptr<ISidecarParser> MakeSidecarParseThread(UiPost post, PacketParse parse) {
  return std::make_unique<CSidecarParseThread>(std::move(post), std::move(parse));
}
