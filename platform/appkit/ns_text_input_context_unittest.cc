/*
 * Tests that a plain view has no input context while a text input view keeps one that knows its
 * view, and that discarding clears the marked text and counts the calls by thread.
 */
#include "platform/appkit/ns_text_input_context.h"

#include "gtest/gtest.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/text_input.h"

namespace {

using platform_testing::MainThreadRef;
using platform_testing::MarkedText;
using platform_testing::MarkedTextDiscards;
using platform_testing::MarkedTextDiscardsOffMainThread;

TEST(NSTextInputContextTest, OnlyATextViewHasAContext) {
  MainThreadRef<NSView*> plain(NSObject::alloc<NSView>(),
                               OwnershipPolicy::kAssume);
  EXPECT_EQ(nullptr, plain->inputContext());
  MainThreadRef<NSView*> text =
      platform_testing::NewTextInputView(NSMakeRect(0, 0, 10, 10));
  ASSERT_TRUE(text->inputContext());
  EXPECT_EQ(text.get(), text->inputContext()->client());
  // The context must stay the same between calls, or marked text set through one result would be
  // missing from the next.
  EXPECT_EQ(text->inputContext(), text->inputContext());
}

TEST(NSTextInputContextTest, DiscardingDropsTheMarkedTextAndIsCounted) {
  MainThreadRef<NSView*> view =
      platform_testing::NewTextInputView(NSMakeRect(0, 0, 10, 10));
  NSTextInputContext* context = view->inputContext();
  EXPECT_EQ("", MarkedText(context));
  platform_testing::SetMarkedText(context, "\xE3\x81\x8B");
  EXPECT_EQ("\xE3\x81\x8B", MarkedText(context));

  // The first discard runs on the main thread and the second on the test's own, so the two counts
  // go from 1 and 0 to 2 and 1.
  platform_testing::RunOnMainThread(
      [context] { context->discardMarkedText(); });
  EXPECT_EQ("", MarkedText(context));
  EXPECT_EQ(1u, MarkedTextDiscards(context));
  EXPECT_EQ(0u, MarkedTextDiscardsOffMainThread(context));

  platform_testing::SetMarkedText(context, "x");
  context->discardMarkedText();
  EXPECT_EQ("", MarkedText(context));
  EXPECT_EQ(2u, MarkedTextDiscards(context));
  EXPECT_EQ(1u, MarkedTextDiscardsOffMainThread(context));
}

}  // namespace
