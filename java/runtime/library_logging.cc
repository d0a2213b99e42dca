#include "java/runtime/library_logging.h"

#include "engine_logging/logging.h"

void InitLibraryLogging() {
  logging::LoggingSettings settings;
  settings.logging_dest = logging::LOG_NONE;
  settings.log_file_path = "";
  settings.lock_log = logging::LOCK_LOG_FILE;
  settings.delete_old = logging::APPEND_TO_OLD_LOG_FILE;
  // With no file destination the initialisation cannot fail.
  logging::InitLogging(settings);
}
