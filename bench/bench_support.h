// Shared pieces of the benchmark programs: a reporter that prints how each benchmark compares
// with its floor measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Runs the registered benchmarks, then prints "name / floor = ratio" for each pair.
int run_benchmarks_with_ratios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs);

// A figure and its floor, each measured by a call that does its own set-up untimed and returns
// the milliseconds of one step, the mean of the steps it timed.
struct interleaved_pair {
    std::string name;
    std::string floor;
    std::function<double()> figure_ms;
    std::function<double()> floor_ms;
};
// Measures each figure and its floor in turn, repetition by repetition (which goes first turns
// each time), and prints the median and range of each, and of their ratio per repetition.
void print_interleaved_ratios(const std::vector<interleaved_pair>& pairs, int repetitions);
// The milliseconds per step of steps calls of step.
double mean_ms(int steps, const std::function<void()>& step);
