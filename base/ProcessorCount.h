#pragma once

// How many processors this process can keep busy at once, for sizing its worker threads. The machine's
// count (std::thread::hardware_concurrency) is wrong under `taskset`, in containers and in service slices:
// the process may run on fewer processors (its CPU affinity) or get less processor time (a control group's
// quota, which throttles every thread beyond it).
//
// C++ standard library and POSIX (Linux) only.

#include <filesystem>
#include <optional>
#include <string_view>

namespace base {

// The processors the calling thread may run on (sched_getaffinity), cut down to the processor quota of the
// process's control groups, rounded up; at least 1.
unsigned usableProcessorCount();

// The processor quota, in processors, of the control group `cgroupPath` (as /proc/self/cgroup names it) and
// of the groups above it, the smallest of them; none when no group has a quota. `mountInfo` is the text of
// /proc/self/mountinfo, which tells where the hierarchies are mounted (cgroup v2 "cpu.max", cgroup v1
// "cpu.cfs_quota_us" and "cpu.cfs_period_us"); paths in it are taken below `fileSystemRoot`.
std::optional<double> cgroupProcessorQuota(
    std::string_view mountInfo, std::string_view selfCgroup, const std::filesystem::path& fileSystemRoot = "/");

} // namespace base
