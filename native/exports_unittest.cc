// Checks that libtoolkit.so exports exactly the system's interface: every
// name below, and nothing else (no C++ runtime template code, no internal
// class).

#include <stdio.h>

#include <set>
#include <string>

#include "gtest/gtest.h"

namespace {

// Demangled names as `nm -C` prints them.
const char* const kExpectedExports[] = {
    // Shared memory.
    "SharedMemoryManager::Get()",
    "SharedMemoryManager::Open(char const*, int)",
    "SharedMemoryManager::Close(long)",
    "SharedMemoryManager::GetMemory(long)",
    "SharedMemoryManager::SharedMemoryManager()",
    "SharedMemoryManager::~SharedMemoryManager()",
    "open_memory",
    "close_memory",
    "update_pixels",
    // Native views and frames.
    "create_ns_view",
    "delete_ns_view",
    "show_ns_view",
    "hide_ns_view",
    "set_ns_view_bounds",
    "set_ns_view_layer",
    "set_ns_view_surface",
    "update_surface",
    // IOSurface services.
    "create_io_surface_service",
    "delete_io_surface_service",
    // Key events.
    "add_event_listener",
    "remove_event_listener",
    // Accessibility.
    "add_accessibility_node",
    "remove_accessibility_node",
    "activate_accessibility_node",
    "deactivate_accessibility_node",
    "get_accessibility_node",
    "post_accessibility_announcement",
    // Text correction.
    "show_text_completion_menu",
    // Display, window and sandbox queries, string records.
    "get_primary_display_id",
    "get_display_id_for_window",
    "get_scale_factor_for_display",
    "find_window_owner",
    "get_application_groups",
    "is_in_apple_sandbox",
    "new_string",
    "free_string",
    "new_wstring",
    "free_wstring",
    // JNI.
    "JNI_OnLoad",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_openMemory",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_closeMemory",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_updatePixelInts",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_updatePixelBytes",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_createNsView",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_deleteNsView",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_showNsView",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_hideNsView",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_setNsViewBounds",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_setNsViewLayer",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_setNsViewSurface",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_updateSurface",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_createIoSurfaceService",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_deleteIoSurfaceService",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_addEventListener",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_removeEventListener",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_getPrimaryDisplayId",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_getDisplayIdForWindow",
    ("Java_com_morvane_trellmoor_internal_ToolkitLibrary_"
     "getDisplayIdForWindowAndScale"),
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_"
    "getScaleFactorForDisplay",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_"
    "showTextReplacementMenu",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_endImeComposition",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_getCurrentProcessId",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_getApplicationGroups",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_isInAppleSandbox",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_getAccessibilityNode",
    "Java_com_morvane_trellmoor_internal_ToolkitLibrary_addAccessibilityNode",
    ("Java_com_morvane_trellmoor_internal_ToolkitLibrary_"
     "removeAccessibilityNode"),
    ("Java_com_morvane_trellmoor_internal_ToolkitLibrary_"
     "activateAccessibilityNode"),
    ("Java_com_morvane_trellmoor_internal_ToolkitLibrary_"
     "deactivateAccessibilityNode"),
    ("Java_com_morvane_trellmoor_internal_ToolkitLibrary_"
     "postAccessibilityAnnouncement"),
    "Java_com_morvane_trellmoor_internal_MacPasteboard_readUrl",
    "Java_com_morvane_trellmoor_internal_MacPasteboard_serializeUrl",
    "Java_com_morvane_trellmoor_internal_MacPasteboard_readHtml",
    "Java_com_morvane_trellmoor_internal_MacPasteboard_readCustomData",
    "Java_com_morvane_trellmoor_internal_MacPasteboard_readText",
};

std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  std::set<std::string> symbols;
  std::string command = "nm -D --defined-only -C '" + library + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return symbols;
  }
  char line[4096];
  while (fgets(line, sizeof(line), pipe)) {
    // "<address> <type> <name>\n"
    std::string text(line);
    if (!text.empty() && text.back() == '\n') {
      text.pop_back();
    }
    size_t type = text.find(' ');
    if (type == std::string::npos || type + 3 > text.size()) {
      continue;
    }
    symbols.insert(text.substr(type + 3));
  }
  EXPECT_EQ(0, pclose(pipe)) << command;
  return symbols;
}

TEST(ExportsTest, LibraryExportsExactlyTheInterface) {
  std::set<std::string> exported = DefinedDynamicSymbols(TOOLKIT_LIBRARY_PATH);
  std::set<std::string> expected(std::begin(kExpectedExports),
                                 std::end(kExpectedExports));
  for (const std::string& name : expected) {
    EXPECT_TRUE(exported.count(name)) << "missing export: " << name;
  }
  for (const std::string& name : exported) {
    EXPECT_TRUE(expected.count(name)) << "unexpected export: " << name;
  }
}

}  // namespace
