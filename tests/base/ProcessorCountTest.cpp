/*
 * Checks how the number of usable processors follows from cgroup limits and from thread affinity.
 * For the limits, each case supplies a mount table, a group membership text and a set of files;
 * the fixture writes the files below a scratch folder, passes that folder as the root and compares
 * the computed quota with the expected one. The affinity test works on the real mask of the
 * running thread instead, so it reads that mask first and derives its bounds from it.
 */
#include "base/ProcessorCount.h"

#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

struct QuotaCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::string mountInfo;
    std::string selfCgroup;
    // Files below the root, by path, and their text.
    std::map<std::string, std::string> files;
    std::optional<double> quota;
};

std::string mountLine(
    const std::string& root, const std::string& mountPoint, const std::string& type, const std::string& superOptions)
{
    // The mount point is inserted as given, so a caller writes a space as \040 itself. Version 1
    // hierarchies name their controllers in the super options.
    return "30 23 0:26 " + root + " " + mountPoint + " rw,nosuid shared:4 - " + type + " cgroup " + superOptions + "\n";
}

const std::string kOtherMounts = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
                                 "23 22 0:21 / /sys rw shared:2 - sysfs sysfs rw\n";

class ProcessorCountTest : public ::testing::TestWithParam<QuotaCase> {
protected:
    ScratchFolder m_scratch {"quillan-processors"};
};

TEST_P(ProcessorCountTest, QuotaIsTheSmallestOfTheGroupAndTheGroupsAboveIt)
{
    const QuotaCase& quotaCase = GetParam();
    for (const auto& [path, text] : quotaCase.files) {
        // The keys have no leading slash, because an absolute path on the right would replace the
        // scratch path instead of extending it.
        const fs::path file = m_scratch.path() / path;
        fs::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the quota is computed.
        std::ofstream(file) << text;
    }
    const std::optional<double> quota =
        base::cgroupProcessorQuota(quotaCase.mountInfo, quotaCase.selfCgroup, m_scratch.path());
    ASSERT_EQ(quota.has_value(), quotaCase.quota.has_value());
    if (quota) {
        EXPECT_DOUBLE_EQ(*quota, *quotaCase.quota);
    }
}

// A quota is the allowance divided by the period: 150000 over 100000 gives 1.5. In
// Version2ParentSmaller the groups give no limit, 0.5 and 4, and the smallest wins. In
// Version1Unlimited the memory hierarchy would give 0.1, which must not count because only the cpu
// hierarchy applies.
INSTANTIATE_TEST_SUITE_P(Layouts, ProcessorCountTest,
    ::testing::Values(QuotaCase {"Version2Group", kOtherMounts + mountLine("/", "/sys/fs/cgroup", "cgroup2", "rw"),
                          "0::/user.slice/app.scope\n",
                          {{"sys/fs/cgroup/user.slice/app.scope/cpu.max", "150000 100000\n"},
                              {"sys/fs/cgroup/user.slice/cpu.max", "max 100000\n"}},
                          1.5},
        QuotaCase {"Version2ParentSmaller", mountLine("/", "/sys/fs/cgroup", "cgroup2", "rw"),
            "0::/user.slice/app.scope\n",
            {{"sys/fs/cgroup/user.slice/app.scope/cpu.max", "max 100000\n"},
                {"sys/fs/cgroup/user.slice/cpu.max", "50000 100000\n"}, {"sys/fs/cgroup/cpu.max", "400000 100000\n"}},
            0.5},
        QuotaCase {"Version2Unlimited", mountLine("/", "/sys/fs/cgroup", "cgroup2", "rw"), "0::/\n",
            {{"sys/fs/cgroup/cpu.max", "max 100000\n"}}, std::nullopt},
        QuotaCase {"Version1Unlimited",
            mountLine("/", "/sys/fs/cgroup/cpu,cpuacct", "cgroup", "rw,cpu,cpuacct") +
                mountLine("/", "/sys/fs/cgroup/memory", "cgroup", "rw,memory"),
            "4:memory:/limited\n2:cpu,cpuacct:/\n",
            {{"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
                {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"},
                {"sys/fs/cgroup/memory/limited/cpu.cfs_quota_us", "10000\n"},
                {"sys/fs/cgroup/memory/limited/cpu.cfs_period_us", "100000\n"}},
            std::nullopt},
        QuotaCase {"Version1Quota", mountLine("/", "/sys/fs/cgroup/cpu", "cgroup", "rw,cpu"), "1:cpu:/batch\n",
            {{"sys/fs/cgroup/cpu/batch/cpu.cfs_quota_us", "200000\n"},
                {"sys/fs/cgroup/cpu/batch/cpu.cfs_period_us", "100000\n"}},
            2.0},
        // A container sees its own group as the root of the mount.
        QuotaCase {"ContainerView", mountLine("/docker/abc", "/sys/fs/cgroup", "cgroup2", "rw"), "0::/\n",
            {{"sys/fs/cgroup/cpu.max", "300000 100000\n"}}, 3.0},
        QuotaCase {"EscapedMountPoint", mountLine("/", "/run/my\\040groups", "cgroup2", "rw"), "0::/job\n",
            {{"run/my groups/job/cpu.max", "250000 100000\n"}}, 2.5},
        QuotaCase {"UnreadableValues", mountLine("/", "/sys/fs/cgroup", "cgroup2", "rw"), "0::/job\n",
            {{"sys/fs/cgroup/job/cpu.max", "lots\n"}}, std::nullopt},
        QuotaCase {"NoHierarchy", kOtherMounts, "0::/job\n", {}, std::nullopt}),
    [](const ::testing::TestParamInfo<QuotaCase>& info) { return std::string(info.param.name); });

TEST(ProcessorCount, FollowsTheAffinityOfTheCallingThread)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const unsigned all = base::usableProcessorCount();
    EXPECT_GE(all, 1u);
    EXPECT_LE(all, static_cast<unsigned>(CPU_COUNT(&allowed)));

    // A thread kept to one processor may use one, whatever the machine has.
    int first = 0;
    while (!CPU_ISSET(first, &allowed))
        ++first;
    unsigned pinned = 0;
    // Affinity belongs to a thread, so pinning a helper leaves the test's own thread as it was.
    // The join comes before pinned is read; if pinning fails, pinned stays 0 and the check below
    // reports it.
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0)
            pinned = base::usableProcessorCount();
    }).join();
    EXPECT_EQ(pinned, 1u);
}

} // namespace
