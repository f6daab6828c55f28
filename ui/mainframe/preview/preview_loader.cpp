/*
 * Runs preview reads on one worker thread. Load detaches the item, stores it as the single waiting
 * request, numbered from 1 upward, and publishes that number in wanted_. The worker takes the
 * request, reads through CopyItemData into a PreviewSink and posts the result to the object's
 * thread only if it is still wanted. The sink checks wanted_ before every piece and throws
 * Cancelled once a newer Load, Cancel, Halt or the destructor has changed it, which ends the read
 * early. mutex_ guards waiting_, reading_ and quit_; changed_ wakes the worker for new work and
 * Halt when a read ends.
 */
#include "ui/mainframe/preview/preview_loader.h"

#include <QMetaObject>

#include "engine/scan/item_copy.h"
#include "engine/volume/item_tree.h"

namespace {

// Raised by the sink when the request is no longer wanted: CopyItemData
// unwinds and the worker drops what it read.
struct Cancelled {};

class PreviewSink final : public ItemSink {
 public:
  PreviewSink(const std::atomic<std::uint64_t>& wanted, std::uint64_t request) : wanted_(wanted), request_(request) {}
  void Put(ByteSpan bytes) override {
    CheckWanted();
    bytes_.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  }
  void PutZeros(std::uint64_t count) override {
    CheckWanted();
    // Unreadable parts arrive as zeros, so the prefix keeps its offsets and holds the bytes a save
    // would meet.
    bytes_.append(static_cast<qsizetype>(count), '\0');
  }
  const QByteArray& Bytes() const { return bytes_; }

 private:
  void CheckWanted() const {
    // Only equality with this request matters, so a relaxed load is enough; a change seen one
    // piece late only lets one more piece be appended.
    if (wanted_.load(std::memory_order_relaxed) != request_) throw Cancelled();
  }
  const std::atomic<std::uint64_t>& wanted_;
  std::uint64_t request_;
  QByteArray bytes_;
};

QByteArray ReadPrefix(const Volume& volume, const NODE& item, std::uint64_t limit,
                      const std::atomic<std::uint64_t>& wanted, std::uint64_t request) {
  PreviewSink sink(wanted, request);
  CopyItemData(volume, item, sink, limit);
  return sink.Bytes();
}

}  // namespace

DetachedItem DetachItem(const NODE& node) {
  // The copy owns a NODE from NewNode, freed with FreeNode, and takes only fields and locations,
  // never tree links, so changes to the tree cannot reach it.
  DetachedItem copy(NewNode(), FreeNode);
  copy->size = node.size;
  copy->volume = node.volume;
  copy->id = node.id;
  copy->parentId = node.parentId;
  copy->name = node.name;
  copy->creationDate = node.creationDate;
  copy->accessDate = node.accessDate;
  copy->flags = node.flags;
  copy->carvedOrigin = node.carvedOrigin;
  for (const LOCATION* location = node.locations; location != nullptr; location = location->next) {
    AddLocation(copy.get(), location->firstSector, location->attributeOffset);
  }
  return copy;
}

PreviewLoader::PreviewLoader(QObject* parent) : QObject(parent) {
  worker_ = std::thread([this] { Work(); });
}

PreviewLoader::~PreviewLoader() {
  {
    std::lock_guard lock(mutex_);
    // quit_ stops a waiting worker, and the reset wanted_ makes a read in progress throw at its
    // next piece, after which the loop sees quit_ and returns.
    quit_ = true;
    waiting_.reset();
    wanted_.store(0);
  }
  changed_.notify_all();
  worker_.join();
}

std::uint64_t PreviewLoader::Load(const NODE& node, std::shared_ptr<const Volume> volume) {
  Request request;
  request.item = DetachItem(node);
  request.volume = std::move(volume);
  std::uint64_t number = 0;
  {
    std::lock_guard lock(mutex_);
    // Numbers start at 1, so 0 stays free to mean none in wanted_ and in the pane's pending_.
    number = nextNumber_++;
    request.number = number;
    // A newer request replaces any waiting one outright, so only the latest is ever read; the new
    // wanted_ also cancels the read in progress.
    waiting_ = std::move(request);
    wanted_.store(number);
  }
  changed_.notify_all();
  return number;
}

// Returns at once: the worker may still be reading until its next sink check.
void PreviewLoader::Cancel() {
  std::lock_guard lock(mutex_);
  waiting_.reset();
  wanted_.store(0);
}

void PreviewLoader::Halt() {
  std::unique_lock lock(mutex_);
  waiting_.reset();
  wanted_.store(0);
  // The worker releases its request before clearing reading_, so when this returns the item and
  // the volume have been let go.
  changed_.wait(lock, [this] { return !reading_; });
}

bool PreviewLoader::Busy() const {
  std::lock_guard lock(mutex_);
  return reading_ || waiting_.has_value();
}

void PreviewLoader::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return quit_ || waiting_.has_value(); });
    if (quit_) return;
    // Taking the request and setting reading_ happen under one lock, so Busy never sees a moment
    // with neither.
    Request request = std::move(*waiting_);
    waiting_.reset();
    reading_ = true;
    lock.unlock();
    std::optional<PREVIEWRESULT> result;
    try {
      result = Read(request);
    } catch (const Cancelled&) {
    } catch (const std::exception&) {
      // Any other standard exception ends as a result carrying only its number and failed.
      result.emplace();
      result->request = request.number;
      result->failed = true;
    }
    request = Request();  // the item and the volume are let go on this thread, before Halt returns
    lock.lock();
    reading_ = false;
    // Checked here to skip posting a result already overtaken, and again on the user-interface
    // thread because a Load or Cancel can come between posting and delivery.
    if (result && wanted_.load() == result->request) {
      QMetaObject::invokeMethod(this, [this, done = std::move(*result)] {
        if (wanted_.load() == done.request) emit loaded(done);
      }, Qt::QueuedConnection);
    }
    changed_.notify_all();
  }
}

PREVIEWRESULT PreviewLoader::Read(const Request& request) {
  const NODE& item = *request.item;
  const Volume& volume = *request.volume;
  PREVIEWRESULT result;
  result.request = request.number;
  result.unreadBytes = UnreadBytesOf(volume, item);
  QByteArray head = ReadPrefix(volume, item, kPreviewSniffBytes, wanted_, request.number);
  result.bytesRead = static_cast<std::uint64_t>(head.size());
  if (IsPicture(head)) {
    // Judged by the item's size, so a picture over kPreviewPictureBytes is never read past its
    // head.
    if (item.size <= kPreviewPictureBytes) {
      // When the head already holds the whole item it is reused: a 10 KiB picture is decoded from
      // its head, while a 200 KiB one is read again, up to kPreviewPictureBytes.
      const QByteArray whole = item.size > static_cast<std::uint64_t>(head.size())
                                   ? ReadPrefix(volume, item, kPreviewPictureBytes, wanted_, request.number)
                                   : head;
      result.bytesRead = static_cast<std::uint64_t>(whole.size());
      result.content.picture = DecodePicture(whole);
      if (!result.content.picture.isNull()) {
        result.content.kind = PreviewKind::Picture;
        return result;
      }
      // An undecodable picture falls through to the text or hex view of its head, with
      // brokenPicture set.
      result.brokenPicture = true;
    } else {
      result.tooLargePicture = true;
    }
  }
  // ContentOf never picks Picture, so a broken or too-large picture shows as text or bytes.
  result.content = ContentOf(head);
  return result;
}
