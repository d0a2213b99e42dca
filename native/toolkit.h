// The toolkit's exported C interface. Every function may be called from any
// thread unless its comment says otherwise; none reports an error: a failure
// yields a neutral result (a 0 id, or nothing happening).

#ifndef NATIVE_TOOLKIT_H_
#define NATIVE_TOOLKIT_H_

#include <stdint.h>
#include <wchar.h>

#include <functional>

#include "native/toolkit_export.h"

class NSView;

// Receives the text that the user accepted in a correction indicator, as
// NUL-terminated UTF-8 ("" when none was accepted); the pointer is valid
// during the call only. Called once, on a global-queue thread.
using TextCompletionCallback = std::function<void(const char* text)>;

// Receives a key event on the AppKit main thread, before the application
// does: `type` 10 key down, 11 key up, 12 modifier change; the modifier
// flags as they stand; the repeat flag (false for type 12); the key code
// (0 to 65535); the event's characters and its characters ignoring
// modifiers as UTF-8 ("" for type 12), valid during the call only; and
// whether the current keyboard input source is an input method.
using KeyEventCallback = void (*)(int32_t type,
                                  uint64_t modifierFlags,
                                  bool isARepeat,
                                  int32_t keyCode,
                                  const char* characters,
                                  const char* charactersIgnoringModifiers,
                                  bool inputMethodActive);

extern "C" {

// --- Shared memory -----------------------------------------------------------

// Opens and maps the existing POSIX shared-memory object `name` (never
// creates one) with `size` bytes. Returns its memory id, or 0 when `name` is
// null or the object cannot be opened or mapped; a size of 0 or less, or one
// larger than the object, cannot be mapped, and then the name is removed.
TOOLKIT_EXPORT int64_t open_memory(const char* name, int32_t size);

// Forgets `memory_id`. Once no reader holds the segment any more it is
// unmapped and its name removed. Nothing for an unknown id.
TOOLKIT_EXPORT void close_memory(int64_t memory_id);

// Copies the rectangle (x, y, width, height) of 4-byte pixels, in rows of
// `stride` pixels, from the segment of `memory_id` into `destination`, where
// each byte lands at the offset it has in the segment; bytes outside the
// rectangle are not touched. Only the part of the rectangle that lies inside
// the segment's bytes is copied. Nothing for an unknown id, a negative width
// or a height of 0 or less.
TOOLKIT_EXPORT void update_pixels(int64_t memory_id,
                                  int32_t x,
                                  int32_t y,
                                  int32_t width,
                                  int32_t height,
                                  int32_t stride,
                                  uint8_t* destination);

// --- Native views
// --------------------------------------------------------------
//
// Views are IOSurfaceNSViews named by view ids (from 1, never reused). Work
// marked "main" is posted to the main queue and runs later on the main
// thread, in the order of the calls; the caller never waits for it. A view id
// that is not registered (never made, or deleted) does nothing and leaves no
// trace.

// Makes a layer-backed view with the frame (x, y, width, height) in its
// future parent's coordinates, not in any parent yet, and returns its view
// id. Runs on the caller's thread, which must be one on which AppKit views
// may be made; main: the view's layer-host holder is made.
TOOLKIT_EXPORT int64_t create_ns_view(int32_t x,
                                      int32_t y,
                                      int32_t width,
                                      int32_t height);

// Forgets `view_id` at once; main: removes the view's layer host, takes the
// view out of its parent and releases it.
TOOLKIT_EXPORT void delete_ns_view(int64_t view_id);

// Main: adds the view as a subview of `parent` (the address of an NSView,
// which the caller keeps alive until then) and moves its layer host to the
// view's top-left corner. Nothing for a parent of 0.
TOOLKIT_EXPORT void show_ns_view(int64_t parent, int64_t view_id);

// Main: takes the view out of its parent.
TOOLKIT_EXPORT void hide_ns_view(int64_t view_id);

// Main: gives the view the frame (x, y, width, height), marks it for display
// and moves its layer host to the new top-left corner.
TOOLKIT_EXPORT void set_ns_view_bounds(int64_t view_id,
                                       int32_t x,
                                       int32_t y,
                                       int32_t width,
                                       int32_t height);

// Main: shows the remote Core Animation context `context_id` in the view
// through a layer host, replacing one that shows another context; with
// `show_border`, the view's layer gets a light-gray border of width 1 (a
// border, once given, stays). Nothing when the view already shows that
// context. `scale` is not used.
TOOLKIT_EXPORT void set_ns_view_layer(int64_t view_id,
                                      uint32_t context_id,
                                      bool show_border,
                                      float scale);

// --- Frames ------------------------------------------------------------------

// Main: makes the IOSurface named by the Mach send right `mach_port` (its low
// 32 bits are the port name) the contents of the view's layer, at contents
// scale `scale`, removes the view's layer host and releases one user
// reference of the right. When the port names no IOSurface nothing changes
// and the right is kept; for a view id that is not registered nothing is
// posted and the right is kept.
TOOLKIT_EXPORT void set_ns_view_surface(int64_t view_id,
                                        int64_t mach_port,
                                        bool show_border,
                                        float scale);

// Shows a copy of the shared-memory frame of `memory_id` in the view: the
// whole segment is copied, and its first width x height pixels (4 bytes each,
// blue, green, red, ignored, in rows of width pixels) become the contents of
// the view's layer as an image of width x height points at contents scale
// `scale`; the view keeps showing that copy after later writes to the segment
// and after close_memory. A layer host stays. Runs on the caller's thread,
// which must be one on which AppKit and Core Animation work is allowed.
// Nothing for a memory id that is not open, or for a width or height of 0 or
// less or a frame larger than the segment.
TOOLKIT_EXPORT void update_surface(int64_t view_id,
                                   int32_t width,
                                   int32_t height,
                                   int64_t memory_id,
                                   bool show_border,
                                   float scale);

// --- IOSurface services ------------------------------------------------------
//
// A service is a Mach bootstrap service of this process, named by the caller,
// to which a peer process sends IOSurface port rights: message 1 carries a
// right and is answered with the right's name in this process (a name for
// set_ns_view_surface), message 2 gives back one reference of a name that an
// answer reported. Each running service has a receive thread of its own.
// Failures write one line to standard error: "Failed to start
// IoSurfaceService: ", "Failed to receive a message: " or "Failed to send a
// reply: ", with the platform's text. At process exit every service still
// registered is stopped.

// Creates and registers the service `name` (NUL-terminated) unless one is
// registered under that name; the new service is then destroyed at once. A
// service whose check-in was refused stays registered, inert, until
// delete_io_surface_service. Nothing for a null name.
TOOLKIT_EXPORT void create_io_surface_service(const char* name);

// Stops and forgets the service `name`: returns when its receive thread has
// ended. Nothing for a name that is not registered, or a null name.
TOOLKIT_EXPORT void delete_io_surface_service(const char* name);

// --- Key events --------------------------------------------------------------
//
// Subscriptions under a listener key (chosen by the caller) share one local
// key monitor. Each event that the monitor passes on reaches every
// subscription of the key, in the order they were added, synchronously on
// the main thread; while an input method is the current input source only
// the direct keys (digits, Return, Tab, Space, Delete, Escape, the keypad's
// digits and Enter, Home, End, Page Up and Down, Forward Delete, the arrows)
// and Control or Command combinations are passed on, and while a correction
// indicator is up a key event only dismisses it. Every event goes on to the
// application unchanged. A callback may add and remove subscriptions, its
// own included.

// Subscribes `callback` under `key` and `name` (NUL-terminated; compared
// byte for byte). The same callback may be added several times, under one
// name or several: each call makes one subscription. The key's first
// subscription installs its key monitor on the caller's thread, which must
// be one on which AppKit work is allowed. Nothing for a null `name` or a
// null `callback`.
TOOLKIT_EXPORT void add_event_listener(int64_t key,
                                       const char* name,
                                       KeyEventCallback callback);

// Removes the first subscription named `name` under `key`; removing the
// key's last one posts its monitor's removal to the main queue. Once this
// returns no new call of the removed subscription begins; a call running on
// the main thread at that moment is not waited for. Nothing for a key or
// name that has no subscription, or a null `name`.
TOOLKIT_EXPORT void remove_event_listener(int64_t key, const char* name);

// --- Text correction ---------------------------------------------------------

// Shows the correction indicator offering `primary` and the first `count`
// `alternatives` (UTF-8, in this order; none for a count of 0 or less) next
// to the text at (x, y, width, height) in screen coordinates in `view`
// (null allowed), and returns once the request is posted to the main
// queue. Every text and the callback are copied: the caller may free them
// on return. A null or malformed primary shows an empty text; a null or
// malformed alternative is left out. When the indicator ends, `callback`
// is called once on a global-queue thread with the accepted text, "" when
// none. Runs on the caller's thread, which must be one on which the view's
// window and geometry may be read; the caller keeps `view` alive until the
// callback has returned.
TOOLKIT_EXPORT void show_text_completion_menu(
    NSView* view,
    int32_t x,
    int32_t y,
    int32_t width,
    int32_t height,
    const char* primary,
    const char* const* alternatives,
    int32_t count,
    const TextCompletionCallback& callback);

// --- Display, window and sandbox queries ------------------------------------
//
// These run on the caller's thread, which must be one on which AppKit may be
// used; none takes a lock. Objects that the platform autoreleases go to the
// pool current on that thread, except in the entitlement queries, which
// drain a pool of their own.

// A display id: the screen number of a display ("NSScreenNumber" of its
// device description); 0 for a missing screen or number.

// The display id of the main screen; 0 when there is no screen.
TOOLKIT_EXPORT uint32_t get_primary_display_id(void);

// The display id of the screen of `view`'s window (`view` is a live view, or
// null); the main screen's when the view is null, in no window, or its
// window is on no screen.
TOOLKIT_EXPORT uint32_t get_display_id_for_window(NSView* view);

// The backing scale factor of the first screen with `display_id`, else of
// the main screen; 0.0 when there is no screen.
TOOLKIT_EXPORT double get_scale_factor_for_display(uint32_t display_id);

// The first subview of the parent window's content view of the one window of
// the application whose frame is (x, y, width, height) in screen points,
// with y measured downwards from the top of the window's screen (a window on
// no screen takes a screen of height 0). Exact comparisons: a fractional
// frame never matches. Null when no window matches, or more than one match
// gives a view; a match without a parent window, or whose parent's content
// view has no subviews, gives none. The two leading parameters are not read.
// The view is neither retained nor autoreleased.
TOOLKIT_EXPORT NSView* find_window_owner(void* unused_first,
                                         void* unused_second,
                                         int32_t x,
                                         int32_t y,
                                         int32_t width,
                                         int32_t height);

// Text returned through the interface: `length` bytes (without the
// terminating NUL) at `data`, which the receiver owns and gives back only
// through free_string. {0, null} is no text.
typedef struct NativeString {
  int32_t length;
  char* data;
} NativeString;

// The same with 4-byte wide characters: `length` characters and one zero
// character after them, given back only through free_wstring.
typedef struct NativeWideString {
  int32_t length;
  wchar_t* data;
} NativeWideString;

// The process's application groups, from its code-signing entitlements,
// joined by one newline; {0, null} when it has none, the entitlement is not
// an array, or the entitlements cannot be read. The caller frees the record.
TOOLKIT_EXPORT NativeString get_application_groups(void);

// True only when the app-sandbox entitlement is the boolean true.
TOOLKIT_EXPORT bool is_in_apple_sandbox(void);

// A record holding a copy of exactly `length` bytes of `src` (embedded NULs
// included; src need not be terminated) and a terminating NUL; {0, null} for
// a null `src` or a length of 0 or less.
TOOLKIT_EXPORT NativeString new_string(const char* src, int32_t length);

// Gives the record's data back and leaves it {0, null}; a second call, or a
// null record, does nothing.
TOOLKIT_EXPORT void free_string(NativeString* record);

// As new_string and free_string, with `length` wide characters.
TOOLKIT_EXPORT NativeWideString new_wstring(const wchar_t* src, int32_t length);
TOOLKIT_EXPORT void free_wstring(NativeWideString* record);

// --- Accessibility -----------------------------------------------------------
//
// Joins the engine's accessibility trees, which live in other processes, to
// the accessibility trees of the application's windows. A registration is
// named by the handle (address) of the NSView given to add_accessibility_node;
// the other three changes take that handle. Work marked "main" is posted to
// the main queue and runs later on the main thread, in the order of the
// calls; the caller never waits for it.

// Copies the remote token of process `pid` (`count` integers, each carrying
// one byte in its low 8 bits; none for a count of 0 or less) before it
// returns, so the caller may reuse `token` at once, and retains `view` (an
// NSView or null) until the work has run. Main: when the view is in a
// window, lets `pid`'s tree reach this process and makes a remote element
// of the token (never released, as its tree may be reached until the process
// ends); the window's first registration makes it the window's remote
// element, a later one its dialog element. Nothing for a view in no window.
TOOLKIT_EXPORT void add_accessibility_node(const int32_t* token,
                                           int32_t count,
                                           int32_t pid,
                                           NSView* view);

// Main: through the view handle of the window's first registration, clears
// the dialog element when there is one, else removes the registration.
// Nothing for any other value.
TOOLKIT_EXPORT void remove_accessibility_node(int64_t view_id);

// Main: while active, the window reports its dialog element (else its remote
// element) as its focused accessibility element. Through the view handle of
// the first registration; nothing for any other value.
TOOLKIT_EXPORT void activate_accessibility_node(int64_t view_id);
TOOLKIT_EXPORT void deactivate_accessibility_node(int64_t view_id);

// The remote token of the native view `handle` names, for the engine to
// reach this process's tree: the view itself for a view id of
// create_ns_view, else the window of the NSView at address `handle`. Stores
// the token's length (its low 32 bits) in `*length` and returns its bytes,
// valid until the autorelease pool current on the calling thread drains.
// Null, with `*length` untouched, for a view in no window (or a null
// handle). Runs on the caller's thread.
TOOLKIT_EXPORT const uint8_t* get_accessibility_node(int64_t handle,
                                                     uint32_t* length);

// Asks assistive applications to announce `text` (UTF-8; an invalid sequence
// is read as U+FFFD) at high priority, for the window of `view` (an NSView
// or null; nil when it has no window). Nothing for a null text. Runs on the
// caller's thread.
TOOLKIT_EXPORT void post_accessibility_announcement(NSView* view,
                                                    const char* text);

}  // extern "C"

#endif  // NATIVE_TOOLKIT_H_
