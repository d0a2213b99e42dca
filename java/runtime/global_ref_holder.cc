/*
 * Deletes the global reference through RunWithEnv on the destroying thread.
 */
#include "java/runtime/global_ref_holder.h"

#include "java/runtime/run_with_env.h"

GlobalRefHolder::~GlobalRefHolder() {
  RunWithEnv(vm_, DeleteGlobalRefTask(ref_));
}
