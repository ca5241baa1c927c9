// Shared pieces of the benchmark programs: a reporter that prints how each benchmark compares
// with its floor measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

// Runs the registered benchmarks, then prints "name / floor = ratio" for each pair.
int run_benchmarks_with_ratios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs);
