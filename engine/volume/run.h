#pragma once
// One decoded NTFS data run; runs form a singly linked list in run-list order.
#include <cstdint>

struct RUN {
  std::uint32_t clusterCount = 0;  // length of the run in clusters
  std::int64_t lcn = 0;            // absolute cluster of the run's first cluster; 0 for a sparse run
  RUN* next = nullptr;
};

// Frees every RUN of the list and leaves the head null.
void FreeRunList(RUN** head);
