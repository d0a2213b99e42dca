// Marks a declaration as part of libtoolkit.so's interface. The library is
// compiled with hidden visibility and linked with native/toolkit.map, so only
// names that carry this mark and that the map lists leave the library.

#ifndef NATIVE_TOOLKIT_EXPORT_H_
#define NATIVE_TOOLKIT_EXPORT_H_

#define TOOLKIT_EXPORT __attribute__((visibility("default")))

#endif  // NATIVE_TOOLKIT_EXPORT_H_
