// A standard output that cannot be written is reported with the system's reason.
#include "common/standard_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace quillon::common {
namespace {

// Runs `print` in a child whose standard output is `device`; the child's exit
// status: 0 when the check found nothing wrong, 1 when it reported "No space left
// on device", 2 for any other report.
int check_in_child(const char* device, void (*print)()) {
    std::cout.flush();
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(device, O_WRONLY);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(3);
        print();
        const auto why = standard_output_failure();
        ::_exit(!why ? 0 : *why == "No space left on device" ? 1 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardOutput, AFullDiskIsReported) {
    EXPECT_EQ(check_in_child("/dev/full", [] { std::cout << "a table\n"; }), 1);
    EXPECT_EQ(check_in_child("/dev/full", [] { std::printf("a table\n"); }), 1);
    EXPECT_EQ(check_in_child("/dev/null", [] { std::cout << "a table\n"; }), 0);
}

}  // namespace
}  // namespace quillon::common
