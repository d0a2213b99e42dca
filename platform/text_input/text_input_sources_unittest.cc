/*
 * Checks that the current source follows the kind set by the desktop, that copies count until
 * released, and that unknown keys give null. The tests share one set of sources in the process, so
 * each releases what it copies; otherwise the outstanding counts of later tests would be off.
 */
#include "platform/text_input/text_input_sources.h"

#include "gtest/gtest.h"
#include "platform/foundation/autorelease_pool.h"
#include "platform/testing/input_sources.h"

namespace {

using platform_testing::InputSourceCopiesMade;
using platform_testing::OutstandingInputSourceCopies;
using platform_testing::ScopedInputSource;

TEST(TextInputSourcesTest, TheCurrentSourceIsWhatTheDesktopSet) {
  const struct {
    InputSourceKind kind;
    bool has_source;
    bool has_layout;
  } kCases[] = {
      {InputSourceKind::kKeyboardLayout, true, true},
      {InputSourceKind::kInputMethod, true, false},
      {InputSourceKind::kNone, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    ScopedInputSource scoped(c.kind);
    // A baseline, because this counter covers the whole process and releases do not lower it.
    const uint64_t made = InputSourceCopiesMade();
    TISInputSourceRef source = TISCopyCurrentKeyboardInputSource();
    ASSERT_EQ(c.has_source, source != nullptr);
    if (!source) {
      EXPECT_EQ(made, InputSourceCopiesMade());
      continue;
    }
    EXPECT_EQ(made + 1, InputSourceCopiesMade());
    // Absolute, unlike the counter above: it holds only if earlier cases and tests released their
    // copies.
    EXPECT_EQ(1u, OutstandingInputSourceCopies());
    void* layout =
        TISGetInputSourceProperty(source, kTISPropertyUnicodeKeyLayoutData);
    EXPECT_EQ(c.has_layout, layout != nullptr);
    if (layout) {
      EXPECT_GT(CFDataGetLength(static_cast<CFDataRef>(layout)), 0);
    }
    EXPECT_NE(nullptr,
              TISGetInputSourceProperty(source, kTISPropertyInputSourceID));
    CFRelease(source);
    EXPECT_EQ(0u, OutstandingInputSourceCopies());
  }
}

TEST(TextInputSourcesTest, EveryCopyIsCountedUntilReleased) {
  // Both calls return the same keyboard layout object, so the two copies show only in its retain
  // count.
  TISInputSourceRef first = TISCopyCurrentKeyboardInputSource();
  TISInputSourceRef second = TISCopyCurrentKeyboardInputSource();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(2u, OutstandingInputSourceCopies());
  {
    // A copy taken before a change stays counted until it is released.
    ScopedInputSource method(InputSourceKind::kInputMethod);
    TISInputSourceRef third = TISCopyCurrentKeyboardInputSource();
    EXPECT_NE(first, third);
    // Summed over both sources: two references to the layout and one to the input method.
    EXPECT_EQ(3u, OutstandingInputSourceCopies());
    CFRelease(third);
  }
  // Released after the kind has changed and the scope has ended, which the count must not depend
  // on.
  CFRelease(first);
  CFRelease(second);
  EXPECT_EQ(0u, OutstandingInputSourceCopies());
}

TEST(TextInputSourcesTest, AnUnknownPropertyIsNull) {
  // Takes the autoreleased key string made below.
  ScopedAutoreleasePool pool;
  TISInputSourceRef source = TISCopyCurrentKeyboardInputSource();
  ASSERT_NE(nullptr, source);
  EXPECT_EQ(nullptr,
            TISGetInputSourceProperty(
                source, NSString::stringWithUTF8String("NoSuchProperty")));
  // A null key is answered with null, whereas a null source aborts.
  EXPECT_EQ(nullptr, TISGetInputSourceProperty(source, nullptr));
  CFRelease(source);
}

}  // namespace
