/*
 * Saves each map snapshot on a thread of its own, flushing the image first and skipping the save
 * when the flush fails.
 */
#include "engine/imaging/map_writer.h"

#include "engine/imaging/map_file.h"
#include "engine/imaging/map_format.h"

std::vector<std::string> MapComments(const RescueMap& map) {
  std::vector<std::string> comments{MAP_CREATOR, DescribePhase(map.phase, map.pass)};
  if (map.fingerprint) comments.push_back(DescribeFingerprint(*map.fingerprint));
  return comments;
}

void MapWriter::Start(RescueMap snapshot) {
  // Joining the previous write keeps thread_ from being assigned while it is joinable. Errors are
  // never cleared here, so they stay set.
  Wait();
  done_.store(false, std::memory_order_relaxed);
  thread_ = std::thread([this, map = std::move(snapshot)] {
    if (int error = image_.Flush(); error != 0) {
      imageError_ = error;
    } else if (int failed = SaveRescueMap(map, mapPath_, MapComments(map)); failed != 0) {
      mapError_ = failed;
    }
    done_.store(true, std::memory_order_release);
  });
}

void MapWriter::Wait() {
  if (thread_.joinable()) thread_.join();
}
