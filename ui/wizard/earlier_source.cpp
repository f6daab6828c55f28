#include "ui/wizard/earlier_source.h"

#include "engine/volume/engine_state.h"
#include "engine/volume/run.h"

EarlierSource::~EarlierSource() { FreeRunList(&mftRunList); }

std::shared_ptr<EarlierSource> TakeEarlierSource() {
  if (engine.itemRoot == nullptr) return nullptr;
  auto earlier = std::make_shared<EarlierSource>();
  earlier->source = std::move(engine.hSource);
  earlier->sourceName = engine.sourceName;
  earlier->volumeInfo = engine.volumeInfo;
  earlier->mftRunList = engine.mftRunList;
  engine.mftRunList = nullptr;
  earlier->clusterChain = std::move(engine.clusterChain);
  engine.clusterChain.clear();
  return earlier;
}

void RestoreEarlierSource(EarlierSource& earlier) {
  engine.hSource = std::move(earlier.source);
  engine.sourceName = earlier.sourceName;
  engine.volumeInfo = earlier.volumeInfo;
  FreeRunList(&engine.mftRunList);
  engine.mftRunList = earlier.mftRunList;
  earlier.mftRunList = nullptr;
  engine.clusterChain = std::move(earlier.clusterChain);
}
