/*
 * Stores a context id atomically, without the layer's mutex, and counts each store as a layer
 * change.
 */
#include "platform/quartz_core/ca_layer_host.h"

#include "platform/quartz_core/transaction_log.h"

CALayerHost::CALayerHost() = default;

CALayerHost::~CALayerHost() = default;

CAContextID CALayerHost::contextId() const {
  return context_id_.load();
}

void CALayerHost::setContextId(CAContextID context_id) {
  context_id_.store(context_id);
  NoteLayerChange();
}
