# Java: compiling classes (add_jar) and running Java programs in tests.

include(UseJava)
set(CMAKE_JAVA_COMPILE_FLAGS --release 17 -encoding UTF-8 -Xlint:all -Werror)

# Processes that host a Java VM in tests: the JUnit runs, the Java example
# and the C++ tests that embed a VM.
#
# The VM handles SIGSEGV itself (null checks, safepoints) and keeps what it
# allocates until exit, which LeakSanitizer would report; ThreadSanitizer
# needs the VM's suppressions. -Xcheck:jni reports a misuse of JNI as a
# warning, or as a fatal error, in the output, and either fails the test; so
# does its report of a signal handler of the VM's that another library
# replaced ("Warning: SIGBUS handler modified!").
set(TOOLKIT_JVM_TEST_ENVIRONMENT)
if(TOOLKIT_SANITIZER STREQUAL "address")
  set(TOOLKIT_JVM_TEST_ENVIRONMENT "ASAN_OPTIONS=handle_segv=0:detect_leaks=0")
elseif(TOOLKIT_SANITIZER STREQUAL "thread")
  set(TOOLKIT_JVM_TEST_ENVIRONMENT
      "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/java/test/jvm_tsan_suppressions.txt")
endif()
set(TOOLKIT_JVM_TEST_PROPERTIES
    FAIL_REGULAR_EXPRESSION
    "WARNING in native method|FATAL ERROR in native method|WARNING: JNI|handler modified|Consider using jsig")
if(TOOLKIT_JVM_TEST_ENVIRONMENT)
  list(APPEND TOOLKIT_JVM_TEST_PROPERTIES
      ENVIRONMENT "${TOOLKIT_JVM_TEST_ENVIRONMENT}")
endif()

# The VM's signal-chaining library. The toolkit installs a SIGBUS handler
# (native/shared_memory/mapping_read_guard.h) after the VM has installed its
# own, which -Xcheck:jni reports; with libjsig loaded before the VM, the VM's
# handler stays installed and calls the toolkit's for the faults it does not
# handle itself. Processes that run the VM with -Xcheck:jni load it: the
# JUnit runs with it preloaded, the C++ tests that embed a VM linked to it
# ahead of the VM.
#
# ThreadSanitizer's interceptors dispatch every signal through a table of
# their own, in front of whatever libjsig keeps; a fault that the VM must turn
# into an exception then reaches the toolkit's handler first, which knows only
# what libjsig saved from before the VM. The checked runs of that build say so
# to the tests (toolkit.vmSignalChainBroken), which skip the one case; the
# plain runs cover it.
get_filename_component(jvm_library_dir "${JAVA_JVM_LIBRARY}" DIRECTORY)
find_library(TOOLKIT_JSIG_LIBRARY jsig
    PATHS "${jvm_library_dir}/.." "${jvm_library_dir}"
    NO_DEFAULT_PATH REQUIRED)

# toolkit_add_java_test(<name> MAIN <class> CLASS_PATH <jar...>
#     [LIBRARY_PATH <dir...>] [VM_OPTIONS <option...>] [ARGS <argument...>]
#     [WORKING_DIRECTORY <dir>] [SIGNAL_CHAINING])
#
# A test that runs the Java program <class>; with SIGNAL_CHAINING, with
# libjsig preloaded. A plain build runs the JDK's
# `java`; a sanitizer build runs jvm_launcher (java/test), which creates the
# VM inside an instrumented executable, since a sanitizer's runtime must be
# in the executable (ThreadSanitizer's cannot be preloaded into `java`).
function(toolkit_add_java_test name)
  cmake_parse_arguments(ARG "SIGNAL_CHAINING" "MAIN;WORKING_DIRECTORY"
                        "CLASS_PATH;LIBRARY_PATH;VM_OPTIONS;ARGS" ${ARGN})
  list(JOIN ARG_CLASS_PATH ":" class_path)
  list(JOIN ARG_LIBRARY_PATH ":" library_path)
  if(TOOLKIT_SANITIZER STREQUAL "")
    set(command ${Java_JAVA_EXECUTABLE} -cp ${class_path})
  else()
    set(command $<TARGET_FILE:jvm_launcher> -Djava.class.path=${class_path})
  endif()
  if(library_path)
    list(APPEND command -Djava.library.path=${library_path})
  endif()
  # No performance-data file in the temporary directory, which a run that
  # is killed, or whose VM is never destroyed, would leave behind.
  list(APPEND command -XX:-UsePerfData)
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${name}
      COMMAND ${command} ${ARG_VM_OPTIONS} ${ARG_MAIN} ${ARG_ARGS}
      WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
  set_tests_properties(${name} PROPERTIES
      TIMEOUT 300 ${TOOLKIT_JVM_TEST_PROPERTIES})
  set(environment ${TOOLKIT_JVM_TEST_ENVIRONMENT})
  if(ARG_SIGNAL_CHAINING)
    list(APPEND environment "LD_PRELOAD=${TOOLKIT_JSIG_LIBRARY}")
  endif()
  if(environment)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()
