// CALayerHost: a layer that shows the layers of a Core Animation context of
// another process, named by its context id.

#ifndef PLATFORM_QUARTZ_CORE_CA_LAYER_HOST_H_
#define PLATFORM_QUARTZ_CORE_CA_LAYER_HOST_H_

#include <stdint.h>

#include <atomic>

#include "platform/quartz_core/ca_layer.h"

using CAContextID = uint32_t;

// Thread-safe, as CALayer.
class CALayerHost : public CALayer {
 public:
  CALayerHost();
  CALayerHost* init() { return this; }

  // 0 until set.
  CAContextID contextId() const;
  void setContextId(CAContextID context_id);

 protected:
  ~CALayerHost() override;

 private:
  std::atomic<CAContextID> context_id_{0};
};

#endif  // PLATFORM_QUARTZ_CORE_CA_LAYER_HOST_H_
