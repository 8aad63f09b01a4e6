// The fuzz entry of lintpass's loader (LLVMFuzzerTestOneInput calls lint_fuzz_one).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The lint files of one input: up to three parts between separators.
std::vector<std::string> lint_fuzz_split(const std::uint8_t *data, std::size_t size);
void lint_fuzz_one(const std::uint8_t *data, std::size_t size);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
