// Byte tables of a main loop (scores and compatibility flags), stored datum by
// datum as the runs hold them, for the tests that drive the loops directly.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/main_loop.h"

namespace quillon::engine::testing {

struct ByteTables {
    std::int32_t n_data = 0;
    std::int32_t n_grid = 0;
    std::vector<std::int8_t> fitness;
    std::vector<std::uint8_t> compat;
    int k = 3;
    Enumeration enumeration = Enumeration::AllSubsets;

    MainLoopInput input() const { return {n_data, n_grid, fitness.data(), compat.data(), k, enumeration}; }
};

}  // namespace quillon::engine::testing
