#include "engine/volume/run.h"

void FreeRunList(RUN** head) {
  RUN* run = *head;
  while (run != nullptr) {
    RUN* next = run->next;
    delete run;
    run = next;
  }
  *head = nullptr;
}
