// Start-up of the engine base library's logging when the library is loaded.

#ifndef JAVA_RUNTIME_LIBRARY_LOGGING_H_
#define JAVA_RUNTIME_LIBRARY_LOGGING_H_

// Starts the engine logging with no destination, no log file (empty path,
// lock the file, append to an old one: unused without a file destination).
// From then on informational and warning messages are not made, error and
// fatal messages go to standard error, and nothing is written to any file.
// Called once, by JNI_OnLoad, before any other call into the library.
void InitLibraryLogging();

#endif  // JAVA_RUNTIME_LIBRARY_LOGGING_H_
