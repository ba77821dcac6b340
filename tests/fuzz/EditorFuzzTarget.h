// The editor's fuzzing entry points, shared by the libFuzzer program and the
// corpus replay that runs with the unit tests.
#pragma once

#include <cstddef>
#include <cstdint>

// Starts Qt on the offscreen platform (unless it runs already) and makes the
// windows every run uses. Safe to call more than once.
void EditorFuzzSetUp();
// Runs one script through a new editor; aborts when an invariant breaks.
void EditorFuzzRun(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
