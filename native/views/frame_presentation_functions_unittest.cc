// The frame functions against the stand-in platform: IOSurfaces named by
// real Mach send rights, and shared-memory frames in real POSIX segments.

#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/scoped_fd.h"
#include "base/testing/wait_until.h"
#include "gtest/gtest.h"
#include "native/shared_memory/shared_memory_manager.h"
#include "native/shared_memory/testing/scoped_shm_object.h"
#include "native/shared_memory/testing/shrinking_writer.h"
#include "native/toolkit.h"
#include "native/views/testing/views_test.h"
#include "platform/appkit/ns_color.h"
#include "platform/appkit/ns_image.h"
#include "platform/core_graphics/cg_image.h"
#include "platform/io_surface/io_surface.h"
#include "platform/mach/descriptor_rights.h"
#include "platform/mach/mach_port.h"
#include "platform/mach/scoped_mach_port.h"
#include "platform/testing/appkit.h"
#include "platform/testing/mach_ports.h"
#include "platform/testing/main_thread.h"
#include "platform/testing/surfaces.h"
#include "platform/testing/transactions.h"
#include "platform/testing/trees.h"

using native_testing::kShrinkCases;

using native_testing::FirstWrongByteOfShrunkCopy;
using native_testing::ShrinkableFrame;
using native_testing::ShrinkCase;
using native_testing::ShrinkOnTouch;
using native_testing::ShrinkShmObject;

using base_testing::WaitUntil;
using native_testing::CountingBytes;
using native_testing::ScopedShmObject;
using native_testing::ShmObjectExists;
using native_testing::ViewsTest;

namespace {

using platform_testing::ClearTransactions;
using platform_testing::CommittedTransactions;
using platform_testing::MainThreadPause;
using platform_testing::MainThreadRef;
using platform_testing::SendRightReferences;
using platform_testing::Sublayers;
using platform_testing::Subviews;
using platform_testing::TransactionRecord;
using platform_testing::WaitForMainQueue;

constexpr uint32_t kContextId = 21;

// A registered view, with its layer; the test holds a reference to it.
class FramePresentationTest : public ViewsTest {
 protected:
  void SetUp() override {
    view_id_ = create_ns_view(0, 0, 640, 480);
    view_ = ViewRef(view_id_);
    ASSERT_TRUE(view_);
    ASSERT_TRUE(WaitForMainQueue());
  }

  CALayer* layer() const { return view_->layer(); }

  // The image or surface that the view's layer shows, null when it shows
  // none; valid while the layer shows it. Read in a pool of its own, so that
  // it leaves no reference behind and the test may count references.
  NSImage* ShownImage() const {
    ScopedAutoreleasePool pool;
    return dynamic_cast<NSImage*>(layer()->contents());
  }
  IOSurfaceRef ShownSurface() const {
    ScopedAutoreleasePool pool;
    return dynamic_cast<IOSurfaceRef>(layer()->contents());
  }

  // Makes the view host the remote context kContextId.
  void HostRemoteContext() {
    set_ns_view_layer(view_id_, kContextId, false, 1.0f);
    ASSERT_TRUE(WaitForMainQueue());
    ASSERT_TRUE(LayerHostOf(view_id_));
  }

  // A 4 x 2 surface of distinct bytes.
  ScopedTypeRef<IOSurfaceRef> NewSurface() {
    ScopedTypeRef<IOSurfaceRef> surface = platform_testing::NewIOSurface(4, 2);
    EXPECT_TRUE(surface);
    auto* pixels =
        static_cast<uint8_t*>(IOSurfaceGetBaseAddress(surface.get()));
    for (size_t i = 0; i < IOSurfaceGetAllocSize(surface.get()); ++i) {
      pixels[i] = static_cast<uint8_t>(i + 1);
    }
    return surface;
  }
  // A send right to `surface` with `references` user references.
  static mach_port_t NewPort(IOSurfaceRef surface, int references) {
    mach_port_t port = MACH_PORT_NULL;
    for (int i = 0; i < references; ++i) {
      port = IOSurfaceCreateMachPort(surface);
    }
    return port;
  }

  // Opens a segment holding `bytes` and returns its memory id.
  int64_t OpenSegment(const std::vector<uint8_t>& bytes) {
    segments_.push_back(std::make_unique<ScopedShmObject>("frame", bytes));
    EXPECT_TRUE(segments_.back()->created());
    return open_memory(segments_.back()->c_name(), segments_.back()->size());
  }

  int64_t view_id_ = 0;
  MainThreadRef<IOSurfaceNSView*> view_;

 private:
  std::vector<std::unique_ptr<ScopedShmObject>> segments_;
};

// The bytes of the image's data provider.
std::vector<uint8_t> ProviderBytes(CGImageRef image) {
  CFDataRef data = CGDataProviderCopyData(CGImageGetDataProvider(image));
  std::vector<uint8_t> bytes(CFDataGetBytePtr(data),
                             CFDataGetBytePtr(data) + CFDataGetLength(data));
  CFRelease(data);
  return bytes;
}

CGImageRef CGImageOf(NSImage* image) {
  return image->CGImageForProposedRect(nullptr, nullptr, nullptr);
}

// --- set_ns_view_surface ----------------------------------------------------

TEST_F(FramePresentationTest, SurfaceForAnUnregisteredViewPostsNothing) {
  ScopedTypeRef<IOSurfaceRef> surface = NewSurface();
  const ScopedMachSendRight right(NewPort(surface.get(), 1));
  const mach_port_t port = right.get();
  const int64_t deleted = create_ns_view(0, 0, 1, 1);
  delete_ns_view(deleted);
  ASSERT_TRUE(WaitForMainQueue());
  for (int64_t id : {deleted, int64_t{0}, int64_t{99}}) {
    SCOPED_TRACE(id);
    set_ns_view_surface(id, port, true, 2.0f);
    ASSERT_TRUE(WaitForMainQueue());
    EXPECT_EQ(1u, SendRightReferences(port));
  }
  EXPECT_TRUE(CommittedTransactions().empty());
}

TEST_F(FramePresentationTest, SurfaceBecomesTheContentsAndUsesOneReference) {
  ScopedTypeRef<IOSurfaceRef> surface = NewSurface();
  const mach_port_t port = NewPort(surface.get(), 2);
  ASSERT_EQ(2u, SendRightReferences(port));
  set_ns_view_surface(view_id_, port, true, 2.0f);
  ASSERT_TRUE(WaitForMainQueue());

  EXPECT_EQ(1u, SendRightReferences(port));
  IOSurfaceRef shown = ShownSurface();
  ASSERT_TRUE(shown);
  // The layer shows the memory of the surface the port named, through a
  // reference of its own.
  EXPECT_EQ(IOSurfaceGetID(surface.get()), IOSurfaceGetID(shown));
  EXPECT_EQ(
      0, memcmp(IOSurfaceGetBaseAddress(surface.get()),
                IOSurfaceGetBaseAddress(shown), IOSurfaceGetAllocSize(shown)));
  EXPECT_EQ(1u, shown->retainCount());
  EXPECT_EQ(2.0, layer()->contentsScale());
  EXPECT_EQ(NSColor::lightGrayColor()->CGColor(), layer()->borderColor());
  EXPECT_EQ(1.0, layer()->borderWidth());

  std::vector<TransactionRecord> transactions = CommittedTransactions();
  ASSERT_EQ(1u, transactions.size());
  EXPECT_TRUE(transactions[0].on_main_thread);
  EXPECT_TRUE(transactions[0].disables_actions);
  EXPECT_EQ(4u, transactions[0].layer_changes);

  // The last reference: the name goes, the surface stays shown.
  set_ns_view_surface(view_id_, port, false, 1.0f);
  ASSERT_TRUE(WaitForMainQueue());
  EXPECT_EQ(0u, SendRightReferences(port));
  ASSERT_TRUE(ShownSurface());
  EXPECT_EQ(IOSurfaceGetID(surface.get()), IOSurfaceGetID(ShownSurface()));
  // showBorder false left the border alone.
  EXPECT_EQ(NSColor::lightGrayColor()->CGColor(), layer()->borderColor());
}

TEST_F(FramePresentationTest, PortThatNamesNoSurfaceChangesNothing) {
  HostRemoteContext();
  ScopedTypeRef<CALayerHost*> host = LayerHostOf(view_id_);
  ClearTransactions();

  ScopedFd plain_file(memfd_create("not-a-surface", MFD_CLOEXEC));
  ASSERT_EQ(0, ftruncate(plain_file.get(), 4096));
  const ScopedMachSendRight file_right(
      platform_mach_insert_send_right(plain_file.get()));
  const mach_port_t file_port = file_right.get();
  mach_port_name_t receive_right = MACH_PORT_NULL;
  ASSERT_EQ(KERN_SUCCESS,
            mach_port_allocate(mach_task_self(), MACH_PORT_RIGHT_RECEIVE,
                               &receive_right));
  const ScopedMachReceiveRight receive_holder(receive_right);
  for (mach_port_t port : {file_port, receive_right}) {
    SCOPED_TRACE(port);
    set_ns_view_surface(view_id_, port, true, 3.0f);
  }
  ASSERT_TRUE(WaitForMainQueue());

  EXPECT_EQ(nullptr, layer()->contents());
  EXPECT_EQ(1.0, layer()->contentsScale());
  EXPECT_EQ(nullptr, layer()->borderColor());
  EXPECT_EQ(host.get(), LayerHostOf(view_id_).get());
  EXPECT_EQ(std::vector<CALayer*>{host.get()}, Sublayers(layer()));
  EXPECT_EQ(1u, SendRightReferences(file_port));
  mach_port_urefs_t receive_refs = 0;
  EXPECT_EQ(KERN_SUCCESS,
            mach_port_get_refs(mach_task_self(), receive_right,
                               MACH_PORT_RIGHT_RECEIVE, &receive_refs));
  EXPECT_EQ(1u, receive_refs);
  // Two empty transactions.
  std::vector<TransactionRecord> transactions = CommittedTransactions();
  ASSERT_EQ(2u, transactions.size());
  for (const TransactionRecord& transaction : transactions) {
    EXPECT_EQ(0u, transaction.layer_changes);
  }
}

TEST_F(FramePresentationTest, ASurfaceReplacesTheHostAnImageDoesNot) {
  HostRemoteContext();
  ScopedTypeRef<CALayerHost*> host = LayerHostOf(view_id_);
  const int64_t memory_id = OpenSegment(CountingBytes(16 * 8 * 4));
  update_surface(view_id_, 16, 8, memory_id, false, 1.0f);
  ASSERT_TRUE(ShownImage());
  EXPECT_EQ(host.get(), LayerHostOf(view_id_).get());
  EXPECT_EQ(std::vector<CALayer*>{host.get()}, Sublayers(layer()));

  ScopedTypeRef<IOSurfaceRef> surface = NewSurface();
  set_ns_view_surface(view_id_, NewPort(surface.get(), 1), false, 1.0f);
  ASSERT_TRUE(WaitForMainQueue());
  ASSERT_TRUE(ShownSurface());
  EXPECT_FALSE(LayerHostOf(view_id_));
  EXPECT_TRUE(Sublayers(layer()).empty());
  EXPECT_EQ(1u, host->retainCount());

  // The holder stays: the same context can be shown again.
  EXPECT_TRUE(HasLayerHostHolder(view_id_));
  set_ns_view_layer(view_id_, kContextId, false, 1.0f);
  ASSERT_TRUE(WaitForMainQueue());
  ScopedTypeRef<CALayerHost*> new_host = LayerHostOf(view_id_);
  ASSERT_TRUE(new_host);
  EXPECT_NE(host.get(), new_host.get());
  EXPECT_EQ(kContextId, new_host->contextId());
}

TEST_F(FramePresentationTest, SurfacePostedBeforeDeleteStillRunsFirst) {
  MainThreadRef<NSView*> parent = NewParent();
  show_ns_view(HandleOf(parent.get()), view_id_);
  ScopedTypeRef<IOSurfaceRef> surface = NewSurface();
  const mach_port_t port = NewPort(surface.get(), 1);
  {
    MainThreadPause pause;
    set_ns_view_surface(view_id_, port, false, 1.0f);
    delete_ns_view(view_id_);
  }
  ASSERT_TRUE(WaitForMainQueue());
  ASSERT_TRUE(ShownSurface());
  EXPECT_EQ(IOSurfaceGetID(surface.get()), IOSurfaceGetID(ShownSurface()));
  EXPECT_EQ(0u, SendRightReferences(port));
  EXPECT_TRUE(Subviews(parent.get()).empty());
  EXPECT_FALSE(HasLayerHostHolder(view_id_));
  // Only the test's reference is left.
  EXPECT_EQ(1u, view_->retainCount());
}

// --- update_surface ---------------------------------------------------------

TEST_F(FramePresentationTest, ImageShowsTheFrameOfAWholeSegmentCopy) {
  constexpr int32_t kWidth = 8, kHeight = 4;
  // More bytes than the frame: all are copied, the image reads its first
  // width x height x 4.
  const std::vector<uint8_t> bytes = CountingBytes(kWidth * kHeight * 4 + 52);
  const int64_t memory_id = OpenSegment(bytes);
  update_surface(view_id_, kWidth, kHeight, memory_id, true, 1.0f);

  NSImage* image = ShownImage();
  ASSERT_TRUE(image);
  EXPECT_EQ(NSMakeSize(kWidth, kHeight), image->size());
  CGImageRef cg_image = CGImageOf(image);
  EXPECT_EQ(size_t{kWidth}, CGImageGetWidth(cg_image));
  EXPECT_EQ(size_t{kHeight}, CGImageGetHeight(cg_image));
  EXPECT_EQ(8u, CGImageGetBitsPerComponent(cg_image));
  EXPECT_EQ(32u, CGImageGetBitsPerPixel(cg_image));
  EXPECT_EQ(size_t{kWidth} * 4, CGImageGetBytesPerRow(cg_image));
  EXPECT_EQ(0x2006u, CGImageGetBitmapInfo(cg_image));
  EXPECT_EQ(kCGColorSpaceModelRGB,
            CGColorSpaceGetModel(CGImageGetColorSpace(cg_image)));
  EXPECT_TRUE(CGImageGetShouldInterpolate(cg_image));
  EXPECT_EQ(kCGRenderingIntentDefault, CGImageGetRenderingIntent(cg_image));
  EXPECT_EQ(bytes, ProviderBytes(cg_image));
  EXPECT_EQ(NSColor::lightGrayColor()->CGColor(), layer()->borderColor());
  EXPECT_EQ(1.0, layer()->borderWidth());
  // Only the layer holds the image, and only the image the rest: the
  // function kept none of its references.
  EXPECT_EQ(1u, image->retainCount());
  EXPECT_EQ(1u, cg_image->retainCount());
  EXPECT_EQ(1u, CGImageGetColorSpace(cg_image)->retainCount());
  EXPECT_EQ(1u, CGImageGetDataProvider(cg_image)->retainCount());

  // One transaction, on the caller's thread, with actions disabled.
  std::vector<TransactionRecord> transactions = CommittedTransactions();
  ASSERT_EQ(1u, transactions.size());
  EXPECT_EQ(std::this_thread::get_id(), transactions[0].thread);
  EXPECT_FALSE(transactions[0].on_main_thread);
  EXPECT_TRUE(transactions[0].disables_actions);
  EXPECT_EQ(4u, transactions[0].layer_changes);
}

TEST_F(FramePresentationTest,
       AWriterThatShrinksTheObjectLeavesAnIncompleteImage) {
  constexpr int32_t kSize = ShrinkableFrame::kSize;
  for (const ShrinkCase& shrink : kShrinkCases) {
    SCOPED_TRACE(shrink.what);
    ShrinkableFrame frame("shrink-surface");
    ASSERT_TRUE(frame.created());
    const int64_t memory_id = open_memory(frame.object().c_name(), kSize);
    ASSERT_NE(0, memory_id);
    std::optional<ShrinkOnTouch> writer;
    if (shrink.during) {
      writer.emplace(
          frame.object().name(),
          SharedMemoryManager::Get()->GetMemory(memory_id)->GetData(), kSize,
          ShrinkableFrame::kTrigger, shrink.new_size);
      if (!writer->armed()) {
        GTEST_SKIP() << "no userfaultfd to shrink the object during a read";
      }
    } else {
      ASSERT_TRUE(ShrinkShmObject(frame.object().name(), shrink.new_size));
    }

    update_surface(view_id_, ShrinkableFrame::kWidth, ShrinkableFrame::kHeight,
                   memory_id, false, 1.0f);
    EXPECT_TRUE(!writer || writer->shrunk());
    ASSERT_TRUE(ShownImage());
    std::vector<uint8_t> shown = ProviderBytes(CGImageOf(ShownImage()));
    ASSERT_EQ(size_t{kSize}, shown.size());
    EXPECT_EQ(std::nullopt, frame.FirstWrongByte(shown.data(), shrink));

    // The next frame from the same segment: what is left, then zeros.
    update_surface(view_id_, ShrinkableFrame::kWidth, ShrinkableFrame::kHeight,
                   memory_id, false, 1.0f);
    shown = ProviderBytes(CGImageOf(ShownImage()));
    EXPECT_EQ(std::nullopt,
              FirstWrongByteOfShrunkCopy(shown.data(), frame.bytes(),
                                         shrink.new_size, shrink.new_size));
    close_memory(memory_id);
    EXPECT_FALSE(ShmObjectExists(frame.object().name()));
  }
}

TEST_F(FramePresentationTest, ImageKeepsTheFrameAfterWritesAndClose) {
  const std::vector<uint8_t> bytes = CountingBytes(6 * 5 * 4);
  const int64_t memory_id = OpenSegment(bytes);
  update_surface(view_id_, 6, 5, memory_id, false, 1.0f);
  const std::string name =
      SharedMemoryManager::Get()->GetMemory(memory_id)->GetName();
  memset(SharedMemoryManager::Get()->GetMemory(memory_id)->GetData(), 0,
         bytes.size());
  close_memory(memory_id);
  EXPECT_FALSE(ShmObjectExists(name));
  ASSERT_TRUE(ShownImage());
  EXPECT_EQ(bytes, ProviderBytes(CGImageOf(ShownImage())));
}

TEST_F(FramePresentationTest, ScaleAndImageSize) {
  const int64_t memory_id = OpenSegment(CountingBytes(200 * 100 * 4));
  update_surface(view_id_, 200, 100, memory_id, false, 2.0f);
  ASSERT_TRUE(ShownImage());
  EXPECT_EQ(NSMakeSize(200, 100), ShownImage()->size());
  EXPECT_EQ(2.0, layer()->contentsScale());
  // No border was asked for.
  EXPECT_EQ(nullptr, layer()->borderColor());
}

TEST_F(FramePresentationTest, NextFrameReleasesThePreviousOne) {
  const int64_t memory_id = OpenSegment(CountingBytes(4 * 4 * 4));
  update_surface(view_id_, 4, 4, memory_id, true, 1.0f);
  ScopedTypeRef<NSImage*> first(ShownImage(), OwnershipPolicy::kRetain);
  update_surface(view_id_, 4, 4, memory_id, false, 1.0f);
  EXPECT_NE(first.get(), ShownImage());
  EXPECT_EQ(1u, first->retainCount());
  // The border of the first call stays.
  EXPECT_EQ(NSColor::lightGrayColor()->CGColor(), layer()->borderColor());
}

TEST_F(FramePresentationTest, FramesReuseTheBuffersThatTheirImagesGaveBack) {
  // While a frame is copied the layer still shows the one before, so a view
  // alternates between two buffers: each frame takes the one that the frame
  // before last gave back.
  constexpr int32_t kWidth = 16, kHeight = 8;
  const std::vector<uint8_t> bytes = CountingBytes(kWidth * kHeight * 4);
  const int64_t memory_id = OpenSegment(bytes);
  uint8_t* pixels = SharedMemoryManager::Get()->GetMemory(memory_id)->GetData();
  std::vector<const void*> buffers;
  for (uint8_t frame = 0; frame < 5; ++frame) {
    SCOPED_TRACE(static_cast<int>(frame));
    std::vector<uint8_t> shown(bytes.size(), frame);
    memcpy(pixels, shown.data(), shown.size());
    update_surface(view_id_, kWidth, kHeight, memory_id, false, 1.0f);
    ASSERT_TRUE(ShownImage());
    buffers.push_back(CGImageGetDataProvider(CGImageOf(ShownImage()))->data());
    EXPECT_EQ(shown, ProviderBytes(CGImageOf(ShownImage())));
    if (frame >= 2) {
      EXPECT_EQ(buffers[frame - 2], buffers[frame]);
      EXPECT_NE(buffers[frame - 1], buffers[frame]);
    }
  }
}

TEST_F(FramePresentationTest, AnImageHeldElsewhereKeepsItsFrame) {
  // Only a buffer that its image gave back is used again: one that a holder
  // of the image still shows keeps the frame of its call through later
  // frames of the view.
  constexpr int32_t kWidth = 16, kHeight = 8;
  const std::vector<uint8_t> first = CountingBytes(kWidth * kHeight * 4);
  const int64_t memory_id = OpenSegment(first);
  update_surface(view_id_, kWidth, kHeight, memory_id, false, 1.0f);
  ScopedTypeRef<NSImage*> held(ShownImage(), OwnershipPolicy::kRetain);
  ASSERT_TRUE(held);

  uint8_t* pixels = SharedMemoryManager::Get()->GetMemory(memory_id)->GetData();
  for (uint8_t value : {0x55, 0xAA, 0x33}) {
    SCOPED_TRACE(value);
    memset(pixels, value, first.size());
    update_surface(view_id_, kWidth, kHeight, memory_id, false, 1.0f);
    ASSERT_TRUE(ShownImage());
    EXPECT_NE(CGImageGetDataProvider(CGImageOf(held.get()))->data(),
              CGImageGetDataProvider(CGImageOf(ShownImage()))->data());
    EXPECT_EQ(std::vector<uint8_t>(first.size(), value),
              ProviderBytes(CGImageOf(ShownImage())));
    EXPECT_EQ(first, ProviderBytes(CGImageOf(held.get())));
  }
}

TEST_F(FramePresentationTest, FrameThatCannotBeShownChangesNothing) {
  const int64_t memory_id = OpenSegment(CountingBytes(64 * 4));
  update_surface(view_id_, 8, 8, memory_id, false, 1.0f);
  NSImage* shown = ShownImage();
  ASSERT_TRUE(shown);
  const int64_t closed_id = OpenSegment(CountingBytes(64 * 4));
  close_memory(closed_id);
  ClearTransactions();

  struct Case {
    const char* what;
    int64_t view_id;
    int32_t width, height;
    int64_t memory_id;
  } cases[] = {
      {"memory id 0", view_id_, 8, 8, 0},
      {"a closed memory id", view_id_, 8, 8, closed_id},
      {"an unregistered view", 77, 8, 8, memory_id},
      {"one row more than the segment", view_id_, 8, 9, memory_id},
      {"one pixel wider than the segment", view_id_, 9, 8, memory_id},
      {"width 0", view_id_, 0, 8, memory_id},
      {"height 0", view_id_, 8, 0, memory_id},
      {"negative width", view_id_, -8, 8, memory_id},
      {"negative height and width", view_id_, -8, -8, memory_id},
      // 65536 x 65536 x 4 is 0 in 32-bit arithmetic.
      {"a size that wraps around", view_id_, 65536, 65536, memory_id},
      // Their product with 4 does not fit in 64 bits.
      {"the largest sides", view_id_, INT32_MAX, INT32_MAX, memory_id},
      {"the largest width", view_id_, INT32_MAX, 8, memory_id},
      {"the largest height", view_id_, 8, INT32_MAX, memory_id},
      {"the smallest sides", view_id_, INT32_MIN, INT32_MIN, memory_id},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    update_surface(c.view_id, c.width, c.height, c.memory_id, true, 3.0f);
    EXPECT_EQ(shown, ShownImage());
    EXPECT_EQ(1.0, layer()->contentsScale());
    EXPECT_EQ(nullptr, layer()->borderColor());
    EXPECT_TRUE(CommittedTransactions().empty());
  }
}

TEST_F(FramePresentationTest, ConcurrentCloseAndDeleteAreSafe) {
  // update_surface holds the segment and the view while it works, so a
  // close_memory and a delete_ns_view on other threads can only make later
  // calls do nothing.
  constexpr int32_t kWidth = 64, kHeight = 64;
  const int64_t memory_id = OpenSegment(CountingBytes(kWidth * kHeight * 4));
  std::atomic<bool> started{false};
  std::thread presenter([&] {
    for (int i = 0; i < 300; ++i) {
      update_surface(view_id_, kWidth, kHeight, memory_id, i % 2 == 0, 1.0f);
      started = true;
    }
  });
  ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
  close_memory(memory_id);
  delete_ns_view(view_id_);
  presenter.join();
  ASSERT_TRUE(WaitForMainQueue());
  // The last frame shown is a whole one.
  ASSERT_TRUE(ShownImage());
  EXPECT_EQ(CountingBytes(kWidth * kHeight * 4),
            ProviderBytes(CGImageOf(ShownImage())));
  EXPECT_EQ(1u, view_->retainCount());
}

TEST_F(FramePresentationTest,
       AViewDeletedDuringUpdateSurfaceDiesOnTheMainThread) {
  // Only the registry holds these views. A presenter shows large frames
  // without pause, so that a delete_ns_view and its clean-up on the main
  // thread most likely finish while update_surface copies one: then
  // update_surface holds the last reference, and dropping it must not free
  // the view on the presenting thread.
  constexpr int32_t kSide = 1024;
  const int64_t memory_id = OpenSegment(CountingBytes(kSide * kSide * 4));
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const int64_t id = create_ns_view(0, 0, kSide, kSide);
    ScopedTypeRef<CALayer*> layer(ViewRef(id)->layer(),
                                  OwnershipPolicy::kRetain);
    std::atomic<bool> presented{false};
    std::atomic<bool> deleted{false};
    std::thread presenter([&] {
      while (!deleted.load()) {
        update_surface(id, kSide, kSide, memory_id, false, 1.0f);
        presented = true;
      }
    });
    ASSERT_TRUE(WaitUntil([&] { return presented.load(); }));
    delete_ns_view(id);
    ASSERT_TRUE(WaitForMainQueue());
    deleted = true;
    presenter.join();
    ASSERT_TRUE(WaitForMainQueue());
    // The view is gone, and it let its layer go.
    EXPECT_EQ(1u, layer->retainCount());
  }
  EXPECT_EQ(0u, platform_testing::ViewDeallocationsOffMainThread());
}

}  // namespace
