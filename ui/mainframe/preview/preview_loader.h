#pragma once
// Reads the item the preview pane shows on a thread of its own, through the
// same path the save reads (CopyItemData), quietly and bounded in size.
//
// Design note: the loader works on a detached copy of the item (its NODE
// fields and locations, no links into the tree) and holds the item's volume
// by a shared pointer, so a tree or source replaced meanwhile cannot pull
// anything from under it. Still, the session's source has no locks and the
// engine's operations read it on their own thread: the frame halts the loader
// (cancels and waits) before an operation starts, and the pane starts no load
// while one runs. A newer request cancels the one being read; a cancelled
// read stops at its next piece of at most a mebibyte.
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/volume/node.h"
#include "engine/volume/volume.h"
#include "ui/mainframe/preview/preview_content.h"

// What one load found.
struct PREVIEWRESULT {
  std::uint64_t request = 0;     // the number Load returned
  PREVIEWCONTENT content;
  std::uint64_t bytesRead = 0;   // of the item, from its start
  std::uint64_t unreadBytes = 0; // of the whole item, as the save would meet them (read as zeros)
  bool tooLargePicture = false;  // a picture larger than kPreviewPictureBytes: its first bytes are shown instead
  bool brokenPicture = false;    // starts like a picture but does not decode: its first bytes are shown instead
  bool failed = false;           // the read itself failed (out of memory): nothing to show
};

// The item fields a read needs, without links into the tree.
using DetachedItem = std::unique_ptr<NODE, void (*)(NODE*)>;
DetachedItem DetachItem(const NODE& node);

class PreviewLoader : public QObject {
  Q_OBJECT
 public:
  explicit PreviewLoader(QObject* parent = nullptr);
  ~PreviewLoader() override;

  // Starts reading node of volume, cancelling the read in progress; returns
  // the request's number, which its result carries.
  std::uint64_t Load(const NODE& node, std::shared_ptr<const Volume> volume);
  // Cancels the read in progress and any waiting one without waiting for
  // the worker: its result will not come.
  void Cancel();
  // Cancels like Cancel, and returns once the worker reads nothing.
  void Halt();
  // Whether a read is waiting or in progress.
  bool Busy() const;

 signals:
  // On the user-interface thread, for every read that was not cancelled.
  void loaded(const PREVIEWRESULT& result);

 private:
  struct Request {
    std::uint64_t number = 0;
    DetachedItem item{nullptr, nullptr};
    std::shared_ptr<const Volume> volume;
  };
  void Work();
  PREVIEWRESULT Read(const Request& request);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Request> waiting_;
  bool reading_ = false;
  bool quit_ = false;
  std::uint64_t nextNumber_ = 1;
  std::atomic<std::uint64_t> wanted_{0};  // the request still wanted; 0 for none
  std::thread worker_;
};
