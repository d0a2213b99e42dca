package com.morvane.trellmoor.internal;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Set;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.MethodOrderer;
import org.junit.jupiter.api.Order;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestMethodOrder;

@TestMethodOrder(MethodOrderer.OrderAnnotation.class)
class LoadHookTest {
  private static Set<String> filesOfWorkingDirectory() throws IOException {
    try (Stream<Path> files = Files.list(Path.of(System.getProperty("user.dir")))) {
      return files.map(path -> path.getFileName().toString()).collect(Collectors.toSet());
    }
  }

  // The first test of this process to touch ToolkitLibrary, so that it sees the library load.
  @Test
  @Order(1)
  void loadingTheLibraryMakesNoLogFile() throws Exception {
    Set<String> before = filesOfWorkingDirectory();
    Class.forName("com.morvane.trellmoor.internal.ToolkitLibrary", true,
        LoadHookTest.class.getClassLoader());
    ToolkitLibrary.closeMemory(0);
    assertEquals(before, filesOfWorkingDirectory());
    assertFalse(Files.exists(Path.of(System.getProperty("user.dir"), "debug.log")));
  }

  @Test
  @Order(2)
  void theLoadHookAsksForJni18WhateverItsArguments() {
    ToolkitLibrary.closeMemory(0);
    assertEquals(0x10008, TestDesktop.callToolkitLoadHook(true));
    assertEquals(0x10008, TestDesktop.callToolkitLoadHook(false));
  }
}
