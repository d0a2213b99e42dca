// Clang thread-safety annotations. Under clang with -Wthread-safety the
// compiler checks that guarded state is touched only with its lock held;
// under other compilers the macros expand to nothing.

#ifndef BASE_THREAD_ANNOTATIONS_H_
#define BASE_THREAD_ANNOTATIONS_H_

#if defined(__clang__)
#define TOOLKIT_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TOOLKIT_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) TOOLKIT_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY TOOLKIT_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) TOOLKIT_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) TOOLKIT_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) \
  TOOLKIT_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) \
  TOOLKIT_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) \
  TOOLKIT_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) TOOLKIT_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) TOOLKIT_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TOOLKIT_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) \
  TOOLKIT_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) TOOLKIT_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) TOOLKIT_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS \
  TOOLKIT_THREAD_ANNOTATION(no_thread_safety_analysis)

#endif  // BASE_THREAD_ANNOTATIONS_H_
