#include "base/ProcessorCount.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace base {

namespace fs = std::filesystem;

namespace {

std::string fileText(const fs::path& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

std::optional<long long> integer(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A path of /proc/self/mountinfo: spaces, tabs, new lines and backslashes come as octal escapes.
std::string unescaped(std::string_view text)
{
    std::string path;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\\' && at + 3 < text.size()) {
            const std::string_view digits = text.substr(at + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                path += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                at += 3;
                continue;
            }
        }
        path += text[at];
    }
    return path;
}

// A mounted hierarchy with the processor controller.
struct Hierarchy {
    bool version2 = false;
    std::string root;
    std::string mountPoint;
};

std::vector<Hierarchy> processorHierarchies(std::string_view mountInfo)
{
    std::vector<Hierarchy> found;
    for (const std::string_view line : split(mountInfo, '\n')) {
        const std::vector<std::string_view> fields = split(line, ' ');
        // ID, parent, device, root, mount point, options, optional fields..., "-", type, source, super options.
        const auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
        if (fields.size() < 5 || dash == fields.end() || std::distance(dash, fields.end()) < 4)
            continue;
        const std::string_view type = dash[1];
        const std::vector<std::string_view> options = split(dash[3], ',');
        const bool version1 =
            type == "cgroup" && std::find(options.begin(), options.end(), std::string_view("cpu")) != options.end();
        if (type == "cgroup2" || version1)
            found.push_back({type == "cgroup2", unescaped(fields[3]), unescaped(fields[4])});
    }
    return found;
}

// The group of the process in the hierarchy, from /proc/self/cgroup: "0::<path>" for version 2,
// "<n>:<controllers>:<path>" with "cpu" among the controllers for version 1.
std::optional<std::string> groupPath(std::string_view selfCgroup, bool version2)
{
    for (const std::string_view line : split(selfCgroup, '\n')) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos)
            continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::vector<std::string_view> names = split(controllers, ',');
        const bool matches = version2 ? line.substr(0, first) == "0" && controllers.empty()
                                      : std::find(names.begin(), names.end(), std::string_view("cpu")) != names.end();
        if (matches)
            return std::string(line.substr(second + 1));
    }
    return std::nullopt;
}

// The quota of one group folder in processors; none without one.
std::optional<double> folderQuota(const fs::path& folder, bool version2)
{
    if (version2) {
        // The views point into the text, which must outlive them.
        const std::string text = fileText(folder / "cpu.max");
        const std::vector<std::string_view> values = split(text, ' ');
        if (values.size() != 2)
            return std::nullopt;
        const auto quota = integer(values[0]);
        const auto period = integer(values[1]);
        if (!quota || !period || *quota <= 0 || *period <= 0)
            return std::nullopt;
        return static_cast<double>(*quota) / static_cast<double>(*period);
    }
    const auto quota = integer(fileText(folder / "cpu.cfs_quota_us"));
    const auto period = integer(fileText(folder / "cpu.cfs_period_us"));
    if (!quota || !period || *quota <= 0 || *period <= 0)
        return std::nullopt;
    return static_cast<double>(*quota) / static_cast<double>(*period);
}

unsigned affinityProcessorCount()
{
    for (std::size_t processors = CPU_SETSIZE; processors <= (std::size_t {1} << 16); processors *= 2) {
        cpu_set_t* set = CPU_ALLOC(processors);
        if (!set)
            break;
        const std::size_t size = CPU_ALLOC_SIZE(processors);
        CPU_ZERO_S(size, set);
        const int result = sched_getaffinity(0, size, set);
        const int count = result == 0 ? CPU_COUNT_S(size, set) : 0;
        const int error = errno;
        CPU_FREE(set);
        if (result == 0)
            return static_cast<unsigned>(count);
        if (error != EINVAL)
            break;
    }
    return std::thread::hardware_concurrency();
}

} // namespace

std::optional<double> cgroupProcessorQuota(
    std::string_view mountInfo, std::string_view selfCgroup, const fs::path& fileSystemRoot)
{
    std::optional<double> smallest;
    for (const Hierarchy& hierarchy : processorHierarchies(mountInfo)) {
        const std::optional<std::string> group = groupPath(selfCgroup, hierarchy.version2);
        if (!group)
            continue;
        const fs::path mountPoint = fileSystemRoot / fs::path(hierarchy.mountPoint).relative_path();
        // The group below the hierarchy's root as this mount shows it; a group outside it (another namespace's
        // view) is taken as the mount's root.
        const fs::path root = fs::path(hierarchy.root).lexically_normal();
        const fs::path relative = fs::path(*group).lexically_normal().lexically_relative(root);
        fs::path folder = mountPoint;
        if (!relative.empty() && *relative.begin() != ".." && relative != ".")
            folder /= relative;
        // The group and every group above it up to the mount may cap the process.
        while (true) {
            if (const std::optional<double> quota = folderQuota(folder, hierarchy.version2))
                smallest = smallest ? std::min(*smallest, *quota) : *quota;
            if (folder == mountPoint || !folder.has_parent_path() || folder.parent_path() == folder)
                break;
            folder = folder.parent_path();
        }
    }
    return smallest;
}

unsigned usableProcessorCount()
{
    unsigned count = affinityProcessorCount();
    // The group's files are read once: callers ask for every file they pack, and a quota rarely changes while a
    // program runs, whereas the affinity may.
    static const std::optional<double> quota =
        cgroupProcessorQuota(fileText("/proc/self/mountinfo"), fileText("/proc/self/cgroup"));
    if (quota)
        count = std::min(count, static_cast<unsigned>(std::max(1.0, std::ceil(*quota))));
    return std::max(count, 1u);
}

} // namespace base
