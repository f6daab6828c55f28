#pragma once
// Writes the map while the rescue goes on: each write first flushes the image
// to its device and then saves a copy of the map taken before the flush began,
// so the map on disk never claims bytes the image does not hold, and the
// rescue does not stand still while the disk catches up.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/imaging/rescue_map.h"
#include "platform/image_file.h"

// The comments every map file of ours opens with.
std::vector<std::string> MapComments(const RescueMap& map);

class MapWriter {
 public:
  MapWriter(platform::ImageFile& image, std::string mapPath) : image_(image), mapPath_(std::move(mapPath)) {}
  ~MapWriter() { Wait(); }
  MapWriter(const MapWriter&) = delete;
  MapWriter& operator=(const MapWriter&) = delete;

  // A write is under way.
  bool Busy() const { return thread_.joinable() && !done_.load(std::memory_order_acquire); }
  // Starts writing snapshot; only when not busy.
  void Start(RescueMap snapshot);
  // Waits for the write under way, if any.
  void Wait();
  // Once no write is under way: errno of a failed flush of the image or write
  // of the map, 0 when none failed.
  int ImageError() const { return imageError_; }
  int MapError() const { return mapError_; }

 private:
  platform::ImageFile& image_;
  std::string mapPath_;
  std::thread thread_;
  std::atomic<bool> done_{false};
  int imageError_ = 0;  // written by the thread before done_, read after it
  int mapError_ = 0;
};
