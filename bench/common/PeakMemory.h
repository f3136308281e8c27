#pragma once

// The resident memory of a benchmark run: its high-water mark, set back before the run to what is resident at
// that moment, and the pages the kernel mapped on first touch.

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <string>

namespace bench {

// Hands freed memory back and sets the resident high-water mark back to what is resident now.
inline void resetPeakMemory()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The resident high-water mark in MiB.
inline double peakMemoryMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

// Pages mapped on first touch so far.
inline long minorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The seconds one first-touch page fault takes on this machine: maps 64 MiB and touches each page once.
inline double secondsPerFault()
{
    static const double cost = [] {
        constexpr std::size_t size = 64u << 20;
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return 0.0;
        auto* bytes = static_cast<volatile char*>(memory);
        const long before = minorFaults();
        const auto begin = std::chrono::steady_clock::now();
        for (std::size_t offset = 0; offset < size; offset += 4096)
            bytes[offset] = 1;
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;
        const long faults = minorFaults() - before;
        munmap(memory, size);
        return faults > 0 ? elapsed.count() / static_cast<double>(faults) : 0.0;
    }();
    return cost;
}

} // namespace bench
